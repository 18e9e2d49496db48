// Runs a block on the main queue once a delay has passed. Windows that wait before
// acting take one, so that a test can hold the wait and end it when it chooses.
// Threads: called on the main thread; the block runs there.
#pragma once

#include <chrono>
#include <functional>

#include "platform/Dispatch.h"

using MainQueueDelay = std::function<void(std::chrono::milliseconds delay, std::function<void()> block)>;

// The platform's main queue, or `delay` itself when one is given.
inline MainQueueDelay mainQueueDelayOr(MainQueueDelay delay)
{
    if (delay)
        return delay;
    return [](std::chrono::milliseconds wait, std::function<void()> block) {
        platform::DispatchQueue::main()->asyncAfter(wait, std::move(block));
    };
}
