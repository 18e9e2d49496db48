// The installer's one log, program-wide: made on INSTALLER_LOG_PATH at its first use
// (the first line at start) and kept until the program ends. Any thread.
#pragma once

#include <string>

#include "installer/Logger.h"

namespace installer {

Logger& installerLogger();
// Makes the log anew on `path`, closing the old one. Only before the window is made
// (tests aim it at a temp file).
void resetInstallerLogger(const std::string& path);

}  // namespace installer
