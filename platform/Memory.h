// The process's heap as a whole. Any thread.
#pragma once

#include <memory>
#include <utility>

#include "platform/Dispatch.h"

namespace platform {

// Hands the heap's free pages back to the system. After a big piece of work (a listing
// of many thousand entries) the allocator keeps what was freed resident, in the worker
// threads' arenas too; this gives it back. Takes each arena's lock in turn: a moment.
void releaseFreeMemory();

// The serial queue that frees the values handed to releaseInBackground, in order.
std::shared_ptr<DispatchQueue> memoryQueue();

// Frees `value` on memoryQueue(), never before this returns: a big structure (a finished
// listing's 100,000 entries) costs its thread milliseconds to free, too long for the
// main thread. The value must own what it holds, or hold it by shared_ptr.
template <class T>
void releaseInBackground(T value)
{
    memoryQueue()->async([held = std::make_shared<T>(std::move(value))]() mutable { held.reset(); });
}

// Waits until the values queued for freeing so far are freed, then releaseFreeMemory:
// the pages those values shared with other free memory come back only after them.
// The frees run in the background so that no caller pays for them; a caller that
// wants the resident size down (the main thread at a big listing's end) still waits
// here, since a release that ran before them would leave their pages resident.
void releaseFreeMemoryAfterReleases();

}  // namespace platform
