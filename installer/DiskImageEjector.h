// One unmount-then-eject of one disk-image volume through udisksctl (found on PATH,
// run without a shell): "unmount -b <device>" of the mounted device, and only after an
// accepted unmount "loop-delete -b <loop device>" of the loop device it belongs to. An
// image with a partition table is mounted from a partition (loop0p1), which cannot be
// deleted itself: its loop device is the partition's parent in /sys/class/block. A
// program that does not start, or ends with a non-zero status, refused.
//
// Made per attempt and held by its own requests until its completion has run.
// eject() may be called on any thread; the commands and the completion run on the
// main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "installer/MountInfo.h"

#include <QStringList>

namespace installer {

inline constexpr const char* UDISKSCTL_PROGRAM = "udisksctl";

// The device to delete to free the image mounted from `device` (a path under /dev/):
// the parent of a partition, found through `sysBlockPath`, else the device itself.
std::string loopDeviceOf(const std::string& device, const std::string& sysBlockPath);

class DiskImageEjector : public std::enable_shared_from_this<DiskImageEjector> {
public:
    enum class Result { succeeded = 0, failedUnmount = 1, failedEject = 2 };
    using Completion = std::function<void(Result)>;
    // Runs udisksctl with `arguments` on the main thread; `done` gets, on the main
    // thread, whether it was accepted.
    using CommandRunner = std::function<void(const QStringList& arguments, std::function<void(bool accepted)> done)>;

    explicit DiskImageEjector(std::string sysBlockPath = SYS_CLASS_BLOCK_PATH, CommandRunner runner = runUdisksctl);

    void eject(const MountedVolume& volume, Completion completion);

    static void runUdisksctl(const QStringList& arguments, std::function<void(bool accepted)> done);

private:
    void unmount();
    void ejectDisk();
    void complete(Result result);

    const std::string m_sysBlockPath;
    const CommandRunner m_runner;
    std::optional<Completion> m_completion;  // set at the request, cleared once called
    std::optional<std::string> m_disk;       // the volume's device
    std::string m_loopDevice;                // what loop-delete frees
};

}  // namespace installer
