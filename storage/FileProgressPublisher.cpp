/*
 * Keeps the process-wide progress publisher in an atomic shared_ptr, so shared() and setShared()
 * may run on different threads; while none is set, shared() hands out one static SilentPublisher
 * whose progresses ignore every call.
 */
#include "storage/FileProgressPublisher.h"

#include <atomic>

namespace {

class SilentProgress final : public FileProgress {
public:
    void setCompletedUnitCount(std::uint64_t) override {}
    void unpublish() override {}
};

class SilentPublisher final : public FileProgressPublisher {
public:
    std::shared_ptr<FileProgress> publish(const std::string&, std::uint64_t) override
    {
        return std::make_shared<SilentProgress>();
    }
};

std::atomic<std::shared_ptr<FileProgressPublisher>> s_publisher;

}  // namespace

std::shared_ptr<FileProgressPublisher> FileProgressPublisher::shared()
{
    // A null pointer, never set or reset with setShared(nullptr), falls through to the silent
    // default.
    if (auto publisher = s_publisher.load())
        return publisher;
    static const auto silent = std::make_shared<SilentPublisher>();
    return silent;
}

void FileProgressPublisher::setShared(std::shared_ptr<FileProgressPublisher> publisher)
{
    s_publisher.store(std::move(publisher));
}
