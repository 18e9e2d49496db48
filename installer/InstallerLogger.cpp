#include "installer/InstallerLogger.h"

#include <memory>
#include <mutex>

namespace installer {

namespace {

std::mutex s_lock;
std::unique_ptr<Logger> s_logger;  // guarded by s_lock; never dropped while the program runs

}  // namespace

Logger& installerLogger()
{
    std::lock_guard guard(s_lock);
    if (!s_logger)
        s_logger = std::make_unique<Logger>(INSTALLER_LOG_PATH);
    return *s_logger;
}

void resetInstallerLogger(const std::string& path)
{
    std::lock_guard guard(s_lock);
    s_logger = std::make_unique<Logger>(path);
}

}  // namespace installer
