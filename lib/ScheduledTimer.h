// A repeating timer that calls its block with itself on every tick.
//
// It ticks on the Qt event loop of the thread that made it (the main thread here) and
// must be destroyed on that thread. There is no stop: the ticks end when the owner
// drops the timer, and with it the block and all it holds. The owner may drop it from
// inside its own tick.
#pragma once

#include <functional>
#include <memory>

class QTimer;

class ScheduledTimer {
public:
    using Block = std::function<void(ScheduledTimer&)>;

    // The first tick comes one interval (in seconds) from now.
    ScheduledTimer(double interval, Block block);
    ~ScheduledTimer();
    ScheduledTimer(const ScheduledTimer&) = delete;
    ScheduledTimer& operator=(const ScheduledTimer&) = delete;

    // Runs one tick at once; the schedule stays as it was.
    void fire();
    // The underlying timer, open to the owner.
    QTimer* timer() const { return m_timer; }

private:
    void timerWithSender();

    // Shared so that a tick keeps its block alive even when the owner drops the
    // timer inside it.
    std::shared_ptr<const Block> m_block;
    QTimer* m_timer = nullptr;
    // Ticks running now, and a flag that a running tick reads once its block returned
    // (false when the block dropped the timer).
    int m_tickDepth = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
