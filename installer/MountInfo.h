// The mounted volumes, read from the kernel's mount table (/proc/self/mountinfo).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

inline constexpr const char* MOUNT_INFO_PATH = "/proc/self/mountinfo";
// The kernel's block devices, one entry each; a partition's lies inside its disk's.
inline constexpr const char* SYS_CLASS_BLOCK_PATH = "/sys/class/block";

struct MountedVolume {
    std::string mountPoint;  // without a final "/"
    std::string device;      // the mount's source, a device under /dev/
    bool operator==(const MountedVolume&) const = default;
};

// The volumes of a mount table's text, in its order: mounts whose source is a device
// under /dev/, the root volume left out. Octal escapes (\040 for a blank) are decoded.
std::vector<MountedVolume> parseMountInfo(std::string_view text);
// parseMountInfo of the file at `path`; nothing when it cannot be read.
std::vector<MountedVolume> readMountInfo(const std::string& path);

// The volume that holds `path`: the deepest mount point V for which `path` begins with
// V + "/", the later mount where two share a point. None when no volume holds it.
std::optional<MountedVolume> getDMGMountPointURL(const std::string& path, const std::vector<MountedVolume>& volumes);

}  // namespace installer
