// Dispatch queues: the main queue, the global concurrent queue, serial queues,
// groups and delayed work. The stand-in for the platform's dispatch library.
//
// Threads: every call is safe from any thread. `async` never runs its block before
// it returns, whatever the queue. Blocks of one serial queue never overlap and run
// in the order they were queued. The main queue runs its blocks in order on the
// main thread, through a pluggable driver: the built-in loop (runMainLoopUntil)
// for code below Qt, or the Qt event loop (lib/QtMainQueueDriver.h).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

using Block = std::function<void()>;
using Duration = std::chrono::steady_clock::duration;

class DispatchGroup;

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    virtual ~DispatchQueue() = default;

    // The queue of the main thread.
    static std::shared_ptr<DispatchQueue> main();
    // The process-wide concurrent queue. Its worker count grows while workers are
    // busy (transfers block workers for a long time), up to a high bound.
    static std::shared_ptr<DispatchQueue> global();
    // A new serial queue; its blocks run on the global pool, one at a time.
    static std::shared_ptr<DispatchQueue> makeSerial(std::string label);

    virtual void async(Block block) = 0;
    // Runs the block on this queue and waits for it. Never call it on the queue
    // the caller runs on (or on the main queue from the main thread).
    void sync(const Block& block);
    // Runs the block no earlier than `delay` from now.
    void asyncAfter(Duration delay, Block block);
    // Enters the group, runs the block, then leaves the group.
    void async(const DispatchGroup& group, Block block);

    const std::string& label() const { return m_label; }

protected:
    explicit DispatchQueue(std::string label) : m_label(std::move(label)) {}

private:
    std::string m_label;
};

// Counts blocks in flight; notifies when the count drops to zero. A handle:
// copies share one count, so queued work may keep a copy.
class DispatchGroup {
public:
    DispatchGroup();
    ~DispatchGroup();

    void enter() const;
    void leave() const;
    // Queues the block on `queue` once the group is empty (at once when it is empty now).
    void notify(const std::shared_ptr<DispatchQueue>& queue, Block block);
    // Waits until the group is empty; false when the time-out passed first.
    bool wait(Duration timeout);
    void wait();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// What makes the main queue run: told once per batch that blocks wait, it must
// arrange for MainQueue::drain() to be called on the main thread soon.
class MainQueueDriver {
public:
    virtual ~MainQueueDriver() = default;
    virtual void wake() = 0;
};

namespace MainQueue {
// Marks the calling thread as the main thread. The test main and the programs call
// it first thing; until then the first thread that runs the main loop counts.
void setMainThread();
bool isMainThread();
// Replaces the driver; nullptr restores the built-in loop.
void setDriver(std::shared_ptr<MainQueueDriver> driver);
// Runs the blocks queued so far (those queued meanwhile wait for the next call).
// Main thread only; called by drivers.
void drain();
// The built-in loop: runs main-queue blocks on the calling (main) thread until the
// predicate holds or the time-out passes. Answers the predicate's last value. It
// sleeps while there is no work: the predicate is checked after each batch of
// blocks, after wake(), and otherwise only every 100 ms.
bool runMainLoopUntil(const std::function<bool()>& predicate, Duration timeout);
// Makes the built-in loop check its predicate now; for state that changes off the
// main thread without queueing a block. Thread-safe.
void wake();
}  // namespace MainQueue

// Once-only initialisation.
using OnceFlag = std::once_flag;
template <class F>
void runOnce(OnceFlag& flag, F&& f)
{
    std::call_once(flag, std::forward<F>(f));
}

}  // namespace platform
