/*
 * Tests the recursive Mutex, the AutoSync guard and ScheduledTimer. The Mutex tests pair the main
 * thread with one worker and watch atomic flags, pumping the event loop until a flag is set.
 * AutoSync is checked against a lock that only counts calls. The timer tests count ticks of a
 * block that receives the timer itself, including a timer destroyed from inside its own tick.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <thread>

#include "lib/Mutex.h"
#include "lib/ScheduledTimer.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using testsupport::pumpUntil;

namespace {

// Counts lock and unlock calls, to see how often a guard releases.
class CountingLock : public SyncObject {
public:
    void lock() override { ++locks; }
    void unlock() override { ++unlocks; }
    int locks = 0;
    int unlocks = 0;
};

// Returns true once the flag is set, and false if pumpUntil gives up first.
bool waitFor(const std::atomic<bool>& flag)
{
    return pumpUntil([&] { return flag.load(); });
}

}  // namespace

TEST(Mutex, OtherThreadGetsItOnlyAfterTheLastUnlock)
{
    Mutex mutex;
    mutex.lock();
    mutex.lock();  // recursive: must not block
    std::atomic<bool> started{false}, acquired{false};
    std::thread other([&] {
        started = true;
        AutoSync guard(mutex);
        acquired = true;
    });
    // Waiting for the start flag puts the worker at or near its lock attempt before any unlock
    // happens.
    ASSERT_TRUE(waitFor(started));
    mutex.unlock();
    // Still held once: the other thread must not get in. A short look can only miss
    // a fault, never invent one.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(acquired.load());
    mutex.unlock();
    EXPECT_TRUE(waitFor(acquired));
    other.join();
}

TEST(AutoSync, ReleasesExactlyOnce)
{
    struct Case {
        const char* name;
        int earlyUnlocks;
    };
    for (const auto& c : {Case{"scope end", 0}, Case{"early unlock", 1}, Case{"two early unlocks", 2}}) {
        SCOPED_TRACE(c.name);
        CountingLock lock;
        {
            AutoSync guard(lock);
            EXPECT_EQ(lock.locks, 1);
            EXPECT_EQ(lock.unlocks, 0);
            // However many early unlocks there are, only the first reaches the lock, and the end
            // of the guard's scope adds none after that.
            for (int i = 0; i < c.earlyUnlocks; ++i) {
                guard.unlock();
                EXPECT_EQ(lock.unlocks, 1);
            }
        }
        EXPECT_EQ(lock.locks, 1);
        EXPECT_EQ(lock.unlocks, 1);
    }
}

TEST(AutoSync, EarlyUnlockFreesTheMutexForOthers)
{
    Mutex mutex;
    AutoSync guard(mutex);
    guard.unlock();
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        AutoSync inner(mutex);
        acquired = true;
    });
    EXPECT_TRUE(waitFor(acquired));
    other.join();
}

TEST(ScheduledTimer, FireTicksAtOnceAndKeepsTheSchedule)
{
    int ticks = 0;
    ScheduledTimer* seen = nullptr;
    // The block receives the timer itself, which the test checks by address.
    ScheduledTimer timer(0.05, [&](ScheduledTimer& t) {
        ++ticks;
        seen = &t;
    });
    const int remainingBefore = timer.timer()->remainingTime();
    timer.fire();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(seen, &timer);
    EXPECT_TRUE(timer.timer()->isActive());
    // fire() calls the block directly without restarting the timer, so the time left can only have
    // fallen.
    EXPECT_LE(timer.timer()->remainingTime(), remainingBefore);  // not restarted
    // One tick came from fire(), so the other two must come from the schedule.
    EXPECT_TRUE(pumpUntil([&] { return ticks >= 3; }));
}

TEST(ScheduledTimer, WithoutABlockTicksHarmlessly)
{
    ScheduledTimer timer(0.01, nullptr);
    timer.fire();
    testsupport::pumpFor(50ms);
    EXPECT_TRUE(timer.timer()->isActive());
}

TEST(ScheduledTimer, DroppingItEndsTheTicksAndFreesTheBlock)
{
    struct Case {
        const char* name;
        bool dropInsideTick;
    };
    for (const auto& c : {Case{"by the owner", false}, Case{"inside its own tick", true}}) {
        SCOPED_TRACE(c.name);
        auto held = std::make_shared<int>(0);
        std::weak_ptr<int> watch = held;
        std::unique_ptr<ScheduledTimer> timer;
        int ticks = 0;
        // held is copied into the block, so after held.reset() only the block keeps the int alive.
        // watch therefore expires exactly when the block is destroyed.
        timer = std::make_unique<ScheduledTimer>(0.01, [&, held](ScheduledTimer&) {
            ++ticks;
            ++*held;  // the captures are still alive while the tick runs
            if (c.dropInsideTick)
                timer.reset();
        });
        held.reset();
        ASSERT_TRUE(pumpUntil([&] { return ticks >= 1; }));
        if (!c.dropInsideTick)
            timer.reset();
        EXPECT_EQ(timer, nullptr);
        EXPECT_TRUE(watch.expired());
        const int ticksAtDrop = ticks;
        testsupport::pumpFor(100ms);
        EXPECT_EQ(ticks, ticksAtDrop);
    }
}
