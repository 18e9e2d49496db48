#include "installer/MountInfo.h"

#include "platform/MountTable.h"

namespace installer {

namespace {

std::vector<MountedVolume> deviceVolumes(std::vector<platform::MountEntry> entries)
{
    std::vector<MountedVolume> volumes;
    for (auto& entry : entries) {
        if (entry.mountPoint == "/" || !entry.source.starts_with("/dev/"))
            continue;
        volumes.push_back(MountedVolume {std::move(entry.mountPoint), std::move(entry.source)});
    }
    return volumes;
}

}  // namespace

std::vector<MountedVolume> parseMountInfo(std::string_view text) { return deviceVolumes(platform::parseMountTable(text)); }

std::vector<MountedVolume> readMountInfo(const std::string& path) { return deviceVolumes(platform::readMountTable(path)); }

std::optional<MountedVolume> getDMGMountPointURL(const std::string& path, const std::vector<MountedVolume>& volumes)
{
    std::optional<MountedVolume> found;
    for (const auto& volume : volumes) {
        // The final "/" keeps a volume "A" from taking a path on "A B".
        if (path.starts_with(volume.mountPoint + "/") && (!found || volume.mountPoint.size() >= found->mountPoint.size()))
            found = volume;
    }
    return found;
}

}  // namespace installer
