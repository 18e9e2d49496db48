// The module that makes the agreement page (AgreementPage.h). It alone links Qt WebEngine,
// which costs every start of a program linking it a great deal (its libraries, and the
// OpenGL context Qt then sets up with the application object), though only a start
// without the cached initialization information shows the page. Qt WebEngine must be in
// the process before the application object is made, so the program loads the module
// then, when the page may be needed; once made, the application object refuses a first
// load of Qt WebEngine.
//
// The module is "libquillmere-agreementpage.so" in the lib/ folder beside the program's bin/
// (the build tree and the install tree alike). Threads: main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "application/AgreementPage.h"

namespace AgreementWebModule {

// The module file of the running program.
std::filesystem::path defaultPath();
// Loads the module (once; it stays). Before the application object it also asks Qt for
// the shared OpenGL contexts Qt WebEngine needs. After it, only in a process that already
// holds Qt WebEngine (a test program linking it). False when the module is not loaded.
bool load(const std::filesystem::path& file = defaultPath());
// A new page from the loaded module; null, with an error line in the log, when the module
// is not loaded.
std::unique_ptr<AgreementPage> makePage(QWidget* parent, std::function<void(bool ok)> loadFinished);

}  // namespace AgreementWebModule
