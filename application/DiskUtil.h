// Answers whether a mounted volume is a disk image: a volume of a loop device, whose
// kernel entry names the file behind it (…/loop/backing_file). A partition of such a
// device counts as well.
//
// Holds only the two places it reads, so one object serves every thread.
#pragma once

#include <QUrl>
#include <string>

#include "platform/MountTable.h"

class DiskUtil {
public:
    static constexpr const char* SYS_DEV_BLOCK_PATH = "/sys/dev/block";

    // The one object that reads the running system.
    static const DiskUtil& shared();

    explicit DiskUtil(std::string mountTablePath = platform::MOUNT_TABLE_PATH,
                      std::string sysDevBlockPath = SYS_DEV_BLOCK_PATH);

    // `volumeURL` is a volume's mount point as a file URL; false for any other URL and
    // for a mount point that the table does not hold.
    bool isDiskImage(const QUrl& volumeURL) const;
    // Whether the block device "major:minor" is a loop device with a file behind it.
    bool isDiskImageDevice(const std::string& deviceNumber) const;
    // Whether the kernel marks the block device "major:minor" (or its disk) removable.
    bool isRemovableDevice(const std::string& deviceNumber) const;

    const std::string& mountTablePath() const { return m_mountTablePath; }
    const std::string& sysDevBlockPath() const { return m_sysDevBlockPath; }

private:
    const std::string m_mountTablePath;
    const std::string m_sysDevBlockPath;
};
