/*
 * Resolves the XDG base directories from the environment. An absolute variable value is used as it
 * stands; otherwise the config and data homes fall back below the user's home directory, and the
 * runtime directory is absent.
 */
#include "platform/XdgDirs.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

// The rules ignore a relative value.
std::string fromEnvironment(const char* name, const char* fallbackBelowHome)
{
    const char* value = std::getenv(name);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    // With HOME empty or unset, the account's passwd entry is used, then "/", which gives
    // "//.config" for the config home.
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : "/";
    }
    return std::string(home) + fallbackBelowHome;
}

}  // namespace

std::string xdgConfigHome() { return fromEnvironment("XDG_CONFIG_HOME", "/.config"); }
std::string xdgDataHome() { return fromEnvironment("XDG_DATA_HOME", "/.local/share"); }

std::optional<std::string> xdgRuntimeDir()
{
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value && value[0] == '/')
        return std::string(value);
    return std::nullopt;
}

std::optional<std::string> instanceLockPath(const std::string& bundleIdentifier)
{
    auto runtime = xdgRuntimeDir();
    if (!runtime)
        return std::nullopt;
    // A runtime directory R gives "R/<bundleIdentifier>.lock"; without one there is no lock path.
    return *runtime + "/" + bundleIdentifier + ".lock";
}

}  // namespace platform
