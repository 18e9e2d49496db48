// The user's base folders as the XDG base-directory rules name them.
#pragma once

#include <optional>
#include <string>

namespace platform {

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
std::string xdgConfigHome();
// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
std::string xdgDataHome();
// $XDG_RUNTIME_DIR; none when it is unset or not absolute, for which the rules name no fallback.
std::optional<std::string> xdgRuntimeDir();

// The file on which the running program of that bundle identifier holds an exclusive
// flock(2) for its whole life, so others can ask whether it runs:
// <runtime folder>/<bundle identifier>.lock. None without a runtime folder.
std::optional<std::string> instanceLockPath(const std::string& bundleIdentifier);

}  // namespace platform
