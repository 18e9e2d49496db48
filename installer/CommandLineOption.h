// The installer's command line: "-install <folder holding the bundle>/",
// "-install2 <path inside the disk-image volume>" or "-uninstall".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace installer {

enum class Mode { install = 0, uninstall = 1, unmount = 2 };
// The case name: "install", "uninstall", "unmount".
const char* modeName(Mode mode);

struct CommandLineOption {
    Mode mode;
    std::string path;
    bool operator==(const CommandLineOption&) const = default;
};

// Scans `arguments` (the program's path first) for the first complete option; none when
// there is none. An argument between single quotes counts without them. Logs the
// option found at debug.
std::optional<CommandLineOption> parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace installer
