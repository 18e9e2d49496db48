// One unmount-then-eject of one disk-image volume through udisksctl (found on PATH,
// run without a shell): "unmount -b <device>", and only after an accepted unmount
// "loop-delete -b <device>". A program that does not start, or ends with a non-zero
// status, refused.
//
// Made per attempt and held by its own requests until its completion has run.
// eject() may be called on any thread; the processes and the completion run on the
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

class DiskImageEjector : public std::enable_shared_from_this<DiskImageEjector> {
public:
    enum class Result { succeeded = 0, failedUnmount = 1, failedEject = 2 };
    using Completion = std::function<void(Result)>;

    void eject(const MountedVolume& volume, Completion completion);

private:
    void unmount();
    void ejectDisk();
    // Runs udisksctl with `arguments`; `done` gets whether it was accepted.
    void runUdisksctl(const QStringList& arguments, std::function<void(bool accepted)> done);
    void complete(Result result);

    std::optional<Completion> m_completion;  // set at the request, cleared once called
    std::optional<std::string> m_disk;       // the volume's device
};

}  // namespace installer
