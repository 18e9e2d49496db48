// Stands in for a window's delay on the main queue: keeps each block with its delay until
// the test runs it, so a test sees that a wait was asked for and decides when it ends.
// Main thread only.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "lib/MainQueueDelay.h"

namespace testsupport {

class HeldDelays {
public:
    MainQueueDelay delay()
    {
        return [this](std::chrono::milliseconds wait, std::function<void()> block) {
            m_held.emplace_back(wait, std::move(block));
        };
    }

    std::size_t count() const { return m_held.size(); }
    // The delay the oldest held block asked for.
    std::optional<std::chrono::milliseconds> next() const
    {
        return m_held.empty() ? std::nullopt : std::optional(m_held.front().first);
    }
    // Runs the oldest held block; false when none is held.
    bool runNext()
    {
        if (m_held.empty())
            return false;
        auto block = std::move(m_held.front().second);
        m_held.pop_front();
        block();
        return true;
    }

private:
    std::deque<std::pair<std::chrono::milliseconds, std::function<void()>>> m_held;
};

}  // namespace testsupport
