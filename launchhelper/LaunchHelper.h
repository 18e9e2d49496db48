// The launch helper's job: start the application at login unless it runs, or, asked
// with "-relaunch", wait up to about 10 seconds (installlayout::RELAUNCH_WAIT_LIMIT_SECONDS)
// for the running one to quit and then start it. It runs on the main thread alone and keeps nothing but its log.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "installer/Logger.h"
#include "lib/BundleIdentifier.h"
#include "lib/InstallLayout.h"

namespace launchhelper {

inline constexpr const char* MAIN_APPLICATION_BUNDLE_ID = applicationBundleIdentifier;

inline constexpr auto RELAUNCH_WAIT_STEP = std::chrono::milliseconds(100);
inline constexpr double RELAUNCH_WAIT_STEP_SECONDS = 0.1;

// Whether the application holds its instance lock: a non-blocking probe that lets go
// at once. No runtime folder, or no lock file, means it does not run.
bool isMainApplicationRunning();
// Starts the program at `path` detached, without a shell or arguments; whether it started.
bool launchApplication(const std::string& path);
// The running program's own file (/proc/self/exe); `fallback` when that cannot be read.
std::string ownExecutablePath(const std::string& fallback);
// The application of the install root that holds the helper at `helperPath`: the
// helper's path less its last two components, then "bin/quillmere".
std::string applicationPath(const std::string& helperPath);

struct Environment {
    std::function<bool()> isRunning = isMainApplicationRunning;
    std::function<bool(const std::string& path)> launch = launchApplication;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::string logPath = installer::LAUNCH_HELPER_LOG_PATH;
};

// The whole job. `arguments` are the command line with the program's path first;
// `ownPath` is the helper's file. Answers the program's exit status.
int run(const std::vector<std::string>& arguments, const std::string& ownPath, const Environment& environment);

}  // namespace launchhelper
