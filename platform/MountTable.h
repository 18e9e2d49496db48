// The kernel's table of mounts (/proc/self/mountinfo), read as it stands: every mount in
// the table's order, its fields decoded. Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* MOUNT_TABLE_PATH = "/proc/self/mountinfo";

struct MountEntry {
    std::string deviceNumber;    // "major:minor"
    std::string mountPoint;      // without a final "/" (but "/" itself)
    std::string mountOptions;    // the mount's own, comma-separated ("ro,nosuid")
    std::string fileSystemType;  // "iso9660"
    std::string source;          // "/dev/loop0"

    bool isReadOnly() const;
    bool operator==(const MountEntry&) const = default;
};

// The mounts of a table's text, in its order; lines that do not parse are left out.
// Octal escapes (\040 for a blank) are decoded.
std::vector<MountEntry> parseMountTable(std::string_view text);
// parseMountTable of the file at `path`; nothing when it cannot be read.
std::vector<MountEntry> readMountTable(const std::string& path = MOUNT_TABLE_PATH);

}  // namespace platform
