// Where a local file that is being written shows its progress to the desktop. The
// platform offers no such facility here, so the default publisher shows nothing; an
// application or a test plugs in its own.
//
// Threads: publish() and the progress's members are called from the writing thread;
// shared() and setShared() from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One published progress of one file.
class FileProgress {
public:
    virtual ~FileProgress() = default;
    virtual void setCompletedUnitCount(std::uint64_t completed) = 0;
    // Withdraws the progress; the object is dropped afterwards.
    virtual void unpublish() = 0;
};

class FileProgressPublisher {
public:
    virtual ~FileProgressPublisher() = default;

    // The publisher in use (never null).
    static std::shared_ptr<FileProgressPublisher> shared();
    // nullptr restores the default, which shows nothing.
    static void setShared(std::shared_ptr<FileProgressPublisher> publisher);

    // A progress of downloading into `path` with `total` units (bytes), completed 0.
    virtual std::shared_ptr<FileProgress> publish(const std::string& path, std::uint64_t total) = 0;
};
