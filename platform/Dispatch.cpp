/*
 * Runs blocks on shared worker threads. The global queue feeds a pool that starts a detached
 * worker whenever queued blocks outnumber idle workers. A serial queue submits a single drain job
 * to that pool each time it goes from idle to busy, so its blocks run one after another. The main
 * queue only stores blocks and wakes either an installed driver or the built-in loop; the blocks
 * run when drain is called. One timer thread forwards delayed blocks to their queue when due, and
 * groups count entered work and release their notifications when the count reaches zero.
 */
#include "Dispatch.h"

#include <atomic>
#include <cassert>
#include <deque>
#include <future>
#include <queue>
#include <thread>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Workers are created whenever no idle one can take a block, so blocks that wait on
// each other (both ends of a copy pipe, 64 waiters and their releaser) never starve.
// The bound only guards against a runaway; idle workers leave after a while.
constexpr int MAX_GLOBAL_WORKERS = 4096;
constexpr auto IDLE_WORKER_LIFETIME = std::chrono::seconds(10);

// The pools and the timer live for the whole process: detached threads may still
// touch them while static destructors run, so they are created once and never freed.
class GlobalPool {
public:
    void submit(Block block)
    {
        bool spawn = false;
        {
            std::lock_guard lock(m_mutex);
            m_blocks.push_back(std::move(block));
            // With 2 idle workers and 3 queued blocks, a third worker starts; otherwise one
            // sleeping worker is woken.
            if (static_cast<int>(m_blocks.size()) > m_idle && m_workers < MAX_GLOBAL_WORKERS) {
                ++m_workers;
                ++m_idle;  // counted idle until it takes its first block
                spawn = true;
            }
        }
        // The thread starts outside the lock, and the new worker takes the lock itself before it
        // waits.
        if (spawn)
            std::thread([this] { work(); }).detach();
        else
            m_cv.notify_one();
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // A wait with a predicate returns false only when it timed out with the queue still
            // empty. The worker then removes itself from both counts and ends.
            if (!m_cv.wait_for(lock, IDLE_WORKER_LIFETIME, [this] { return !m_blocks.empty(); })) {
                --m_idle;
                --m_workers;
                return;
            }
            Block block = std::move(m_blocks.front());
            m_blocks.pop_front();
            --m_idle;
            // The block runs unlocked so it can submit further blocks to this pool.
            lock.unlock();
            block();
            block = nullptr;  // captured state goes before the worker counts as idle
            lock.lock();
            ++m_idle;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Block> m_blocks;
    int m_workers = 0;
    int m_idle = 0;
};

GlobalPool& globalPool()
{
    static GlobalPool* pool = new GlobalPool;
    return *pool;
}

class GlobalQueue final : public DispatchQueue {
public:
    GlobalQueue() : DispatchQueue("global") {}
    void async(Block block) override { globalPool().submit(std::move(block)); }
};

class SerialQueue final : public DispatchQueue {
public:
    explicit SerialQueue(std::string label) : DispatchQueue(std::move(label)) {}

    void async(Block block) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_blocks.push_back(std::move(block));
            // While a drain job is pending or running, new blocks only join the deque, and that
            // drain picks them up.
            if (m_running)
                return;
            m_running = true;
        }
        // The job holds a shared pointer, so the queue stays alive until its drain finishes even
        // if every caller has dropped it.
        globalPool().submit([self = std::static_pointer_cast<SerialQueue>(shared_from_this())] { self->drain(); });
    }

private:
    void drain()
    {
        for (;;) {
            Block block;
            {
                std::lock_guard lock(m_mutex);
                // m_running is cleared under the same lock that async checks, so a block added
                // after this point starts a new drain instead of being stranded.
                if (m_blocks.empty()) {
                    m_running = false;
                    return;
                }
                block = std::move(m_blocks.front());
                m_blocks.pop_front();
            }
            // Runs outside the lock, one block at a time and in submission order, on whichever
            // pool worker took the drain job.
            block();
        }
    }

    std::mutex m_mutex;
    std::deque<Block> m_blocks;
    bool m_running = false;
};

struct MainState {
    std::mutex mutex;
    std::condition_variable builtinCv;
    std::deque<Block> blocks;
    // Set once a wake has been sent for the current batch, so the blocks that follow need no wake
    // of their own until drain clears it.
    bool wakePending = false;
    bool wokenUp = false;  // wake() was called since the built-in loop last looked
    std::shared_ptr<MainQueueDriver> driver;
    std::atomic<bool> mainSet{false};
    std::thread::id mainThread;
};

MainState& mainState()
{
    static MainState* state = new MainState;
    return *state;
}

class MainDispatchQueue final : public DispatchQueue {
public:
    MainDispatchQueue() : DispatchQueue("main") {}

    void async(Block block) override
    {
        auto& s = mainState();
        std::shared_ptr<MainQueueDriver> driver;
        bool wake = false;
        {
            std::lock_guard lock(s.mutex);
            s.blocks.push_back(std::move(block));
            // Only the first block since the last drain sends a wake: three quick async calls give
            // one driver->wake().
            if (!s.wakePending) {
                s.wakePending = true;
                wake = true;
                driver = s.driver;
            }
        }
        if (!wake)
            return;
        // The driver was copied under the lock and is called outside it, so a concurrent setDriver
        // cannot free it during the call.
        if (driver)
            driver->wake();
        else
            s.builtinCv.notify_all();
    }
};

class Timer {
public:
    Timer()
    {
        std::thread([this] { run(); }).detach();
    }

    void schedule(Clock::time_point due, std::shared_ptr<DispatchQueue> queue, Block block)
    {
        {
            std::lock_guard lock(m_mutex);
            m_entries.push(Entry{due, m_sequence++, std::move(queue), std::move(block)});
        }
        m_cv.notify_one();
    }

private:
    struct Entry {
        Clock::time_point due;
        uint64_t sequence;
        std::shared_ptr<DispatchQueue> queue;
        Block block;
        bool operator>(const Entry& other) const
        {
            // With std::greater the earliest entry is on top. Ties on the due time fall back to
            // the insertion number, so blocks due at the same instant reach their queues in the
            // order they were scheduled.
            return due != other.due ? due > other.due : sequence > other.sequence;
        }
    };

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_entries.empty()) {
                m_cv.wait(lock);
                continue;
            }
            const auto due = m_entries.top().due;
            if (Clock::now() < due) {
                // A new entry notifies the condition variable and ends this wait, and the loop
                // then looks at the new top.
                m_cv.wait_until(lock, due);
                continue;
            }
            // Copied, because a priority_queue only exposes its top as const.
            Entry entry = m_entries.top();
            m_entries.pop();
            lock.unlock();
            // Forwarded without the lock, so a schedule call from another thread is not held up by
            // the queue's async.
            entry.queue->async(std::move(entry.block));
            // Drops the queue reference and the block's captured state before the lock is taken
            // again.
            entry = {};
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> m_entries;
    uint64_t m_sequence = 0;
};

Timer& timer()
{
    static Timer* t = new Timer;
    return *t;
}

}  // namespace

std::shared_ptr<DispatchQueue> DispatchQueue::main()
{
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<MainDispatchQueue>());
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global()
{
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<GlobalQueue>());
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label)
{
    return std::make_shared<SerialQueue>(std::move(label));
}

// The lambda captures by reference; the wait below keeps those references valid until set_value
// has run.
void DispatchQueue::sync(const Block& block)
{
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        block();
        done.set_value();
    });
    finished.wait();
}

void DispatchQueue::asyncAfter(Duration delay, Block block)
{
    // The timer's shared pointer keeps the queue alive until the block has been handed to it.
    timer().schedule(Clock::now() + delay, shared_from_this(), std::move(block));
}

void DispatchQueue::async(const DispatchGroup& group, Block block)
{
    // Entered before queuing, so a notify or wait that runs before the block starts still sees the
    // work.
    group.enter();
    async([group, block = std::move(block)] {
        block();
        group.leave();
    });
}

struct DispatchGroup::State {
    std::mutex mutex;
    std::condition_variable cv;
    int count = 0;
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, Block>> notifications;
};

DispatchGroup::DispatchGroup() : m_state(std::make_shared<State>()) {}
DispatchGroup::~DispatchGroup() = default;

void DispatchGroup::enter() const
{
    std::lock_guard lock(m_state->mutex);
    ++m_state->count;
}

void DispatchGroup::leave() const
{
    // The local copy keeps the shared state alive for the rest of the call.
    auto state = m_state;
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, Block>> ready;
    {
        std::lock_guard lock(state->mutex);
        assert(state->count > 0 && "DispatchGroup::leave without enter");
        // With asserts off, an unmatched leave finds zero and does nothing. Otherwise only the
        // leave that brings the count to zero wakes the waiters and sends the notifications.
        if (state->count == 0 || --state->count > 0)
            return;
        ready.swap(state->notifications);
    }
    state->cv.notify_all();
    for (auto& [queue, block] : ready)
        queue->async(std::move(block));
}

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue>& queue, Block block)
{
    {
        std::lock_guard lock(m_state->mutex);
        // While work is outstanding, the block waits for the last leave; with the count at zero it
        // is queued at once.
        if (m_state->count > 0) {
            m_state->notifications.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue->async(std::move(block));
}

bool DispatchGroup::wait(Duration timeout)
{
    std::unique_lock lock(m_state->mutex);
    // True when the count reached zero within the timeout, false if time ran out first.
    return m_state->cv.wait_for(lock, timeout, [this] { return m_state->count == 0; });
}

void DispatchGroup::wait()
{
    std::unique_lock lock(m_state->mutex);
    m_state->cv.wait(lock, [this] { return m_state->count == 0; });
}

namespace MainQueue {

void setMainThread()
{
    auto& s = mainState();
    std::lock_guard lock(s.mutex);
    s.mainThread = std::this_thread::get_id();
    s.mainSet = true;
}

bool isMainThread()
{
    auto& s = mainState();
    // The atomic flag lets any thread answer false without the lock until a main thread has been
    // set.
    if (!s.mainSet)
        return false;
    std::lock_guard lock(s.mutex);
    return s.mainThread == std::this_thread::get_id();
}

void setDriver(std::shared_ptr<MainQueueDriver> driver)
{
    auto& s = mainState();
    bool pending = false;
    {
        std::lock_guard lock(s.mutex);
        s.driver = driver;
        pending = !s.blocks.empty();
        // Any blocks already queued are announced to the new driver, or to the built-in loop, so
        // they are not left waiting.
        s.wakePending = pending;
    }
    if (!pending)
        return;
    if (driver)
        driver->wake();
    else
        s.builtinCv.notify_all();
}

void drain()
{
    auto& s = mainState();
    size_t count;
    {
        std::lock_guard lock(s.mutex);
        s.wakePending = false;
        // Only the blocks present now run. Blocks they queue trigger a fresh wake, because
        // wakePending has been cleared, and run in the next drain.
        count = s.blocks.size();
    }
    // One block at a time from the shared queue, so a block that spins a nested loop
    // (a modal dialog, a test pump) still sees the rest run in order.
    for (size_t i = 0; i < count; ++i) {
        Block block;
        {
            std::lock_guard lock(s.mutex);
            // A nested drain inside an earlier block may already have taken the rest.
            if (s.blocks.empty())
                return;
            block = std::move(s.blocks.front());
            s.blocks.pop_front();
        }
        block();
    }
}

bool runMainLoopUntil(const std::function<bool()>& predicate, Duration timeout)
{
    auto& s = mainState();
    // When no main thread has been set, the calling thread becomes the main thread.
    if (!s.mainSet)
        setMainThread();
    const auto deadline = Clock::now() + timeout;
    // The loop sleeps until a block is queued or wake() is called. A predicate that
    // turns true without either is still seen, after at most this long.
    constexpr auto IDLE_CHECK_INTERVAL = std::chrono::milliseconds(100);
    for (;;) {
        drain();
        if (predicate())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        std::unique_lock lock(s.mutex);
        // Sleeps for the shorter of the time left and 100 ms: with 250 ms left it sleeps at most
        // 100 ms, then drains and checks the predicate again.
        s.builtinCv.wait_for(lock, std::min<Duration>(deadline - now, IDLE_CHECK_INTERVAL),
                             [&] { return !s.blocks.empty() || s.wokenUp; });
        // Cleared under the lock, so each wake() ends the current wait at most once.
        s.wokenUp = false;
    }
}

void wake()
{
    auto& s = mainState();
    {
        std::lock_guard lock(s.mutex);
        // Set under the lock, so the built-in loop cannot miss it between checking its predicate
        // and going to sleep.
        s.wokenUp = true;
    }
    s.builtinCv.notify_all();
}

}  // namespace MainQueue
}  // namespace platform
