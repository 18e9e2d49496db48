#include "platform/Memory.h"

#include <malloc.h>

namespace platform {

void releaseFreeMemory()
{
    ::malloc_trim(0);
}

std::shared_ptr<DispatchQueue> memoryQueue()
{
    // Like the other queues it lives for the whole process: detached workers may still
    // run its blocks while static destructors run.
    static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::makeSerial("memory"));
    return *queue;
}

void releaseFreeMemoryAfterReleases()
{
    memoryQueue()->sync([] { releaseFreeMemory(); });
}

}  // namespace platform
