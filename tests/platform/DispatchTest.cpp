/*
 * Tests the platform dispatch layer: the main queue (driven by Qt or by its built-in loop), the
 * concurrent global queue, serial queues, groups, asyncAfter, sync and runOnce. By default the
 * main queue runs through the Qt event loop as set up by testsupport. One test switches to the
 * built-in loop and then reinstalls the Qt driver for the tests after it.
 */
#include <QEventLoop>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Dispatch.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using platform::DispatchGroup;
using platform::DispatchQueue;
namespace MainQueue = platform::MainQueue;

namespace {

// Queues 100 numbered blocks from a background thread and checks that they run in
// order on the main thread.
void expectMainQueueOrder(const std::function<bool(const std::function<bool()>&)>& pump)
{
    // seen is changed only by blocks on the main queue, so it needs no lock, and its order shows
    // the queue's order.
    std::vector<int> seen;
    std::atomic<bool> offMain{false};
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i)
            DispatchQueue::main()->async([&, i] {
                if (!MainQueue::isMainThread())
                    offMain = true;
                seen.push_back(i);
            });
    });
    // All 100 blocks are queued before any pumping starts, so none can run until the main thread
    // pumps.
    producer.join();
    ASSERT_TRUE(pump([&] { return seen.size() == 100; }));
    EXPECT_FALSE(offMain);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[i], i);
}

}  // namespace

TEST(Dispatch, MainQueueRunsInOrderOnMainThreadWithQtDriver)
{
    expectMainQueueOrder([](const auto& done) { return testsupport::pumpUntil(done, 5s); });
}

TEST(Dispatch, MainQueueRunsInOrderOnMainThreadWithBuiltInLoop)
{
    // With no driver, blocks run only through runMainLoopUntil; installQtMainQueue afterwards puts
    // back the Qt driver that the other tests need.
    MainQueue::setDriver(nullptr);
    expectMainQueueOrder([](const auto& done) { return MainQueue::runMainLoopUntil(done, 5s); });
    testsupport::installQtMainQueue();
}

TEST(Dispatch, QtDriverRunsBlocksFromTheEventLoopAlone)
{
    bool ran = false;
    // Main queue blocks keep their order, so the flag is set before the second block quits the
    // loop, and a plain QEventLoop alone runs both.
    DispatchQueue::main()->async([&] { ran = true; });
    QEventLoop loop;
    DispatchQueue::main()->async([&] { loop.quit(); });
    loop.exec();
    EXPECT_TRUE(ran);
}

TEST(Dispatch, AsyncNeverRunsTheBlockBeforeItReturns)
{
    auto queues = {DispatchQueue::main(), DispatchQueue::global(), DispatchQueue::makeSerial("t")};
    for (const auto& queue : queues) {
        std::mutex m;
        std::atomic<bool> ran{false};
        bool ranInside = false;
        {
            // A block that takes the caller's lock would deadlock if run synchronously.
            std::lock_guard lock(m);
            queue->async([&] {
                std::lock_guard inner(m);
                ran = true;
            });
            ranInside = ran;
        }
        EXPECT_FALSE(ranInside) << queue->label();
        // Once the lock is released, each queue must still run the block within five seconds.
        EXPECT_TRUE(testsupport::pumpUntil([&] { return ran.load(); }, 5s)) << queue->label();
    }
}

TEST(Dispatch, SerialQueueBlocksNeverOverlapAndKeepOrder)
{
    auto queue = DispatchQueue::makeSerial("serial");
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> order;
    DispatchGroup group;
    // Every twentieth block sleeps to widen the window for overlap; a running count above zero on
    // entry means two blocks overlapped.
    for (int i = 0; i < 200; ++i)
        queue->async(group, [&, i] {
            if (running.fetch_add(1) != 0)
                overlapped = true;
            order.push_back(i);
            if (i % 20 == 0)
                std::this_thread::sleep_for(1ms);
            running.fetch_sub(1);
        });
    // wait returns true only if every block in the group has left within the timeout.
    ASSERT_TRUE(group.wait(10s));
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(Dispatch, GroupNotifiesOnlyAfterEveryEnteredBlockLeft)
{
    DispatchGroup group;
    std::atomic<int> finished{0};
    std::atomic<int> finishedAtNotify{-1};
    // The latch holds all ten blocks until it is released, keeping the group open.
    std::latch release(1);
    for (int i = 0; i < 10; ++i)
        DispatchQueue::global()->async(group, [&] {
            release.wait();
            ++finished;
        });
    group.enter();  // a manual entry keeps the group open too
    group.notify(DispatchQueue::main(), [&] { finishedAtNotify = finished.load(); });
    // Times out because the blocks are still held by the latch.
    EXPECT_FALSE(group.wait(50ms));
    release.count_down();
    testsupport::pumpFor(50ms);
    // The blocks have finished by now, but the manual entry still holds the group, so the notify
    // block must not have run.
    EXPECT_EQ(finishedAtNotify, -1);
    group.leave();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return finishedAtNotify >= 0; }, 5s));
    // The notify block ran after all ten blocks and the manual leave, so it saw all ten finished.
    EXPECT_EQ(finishedAtNotify, 10);
    // A zero timeout on an empty group returns true at once.
    EXPECT_TRUE(group.wait(0s));
}

TEST(Dispatch, BlockedGlobalWorkersDoNotStarveTheNextBlock)
{
    std::latch release(1);
    std::atomic<int> done{0};
    // With 64 workers blocked on the latch, the 65th block that releases them must still get a
    // thread, or none of them would finish.
    for (int i = 0; i < 64; ++i)
        DispatchQueue::global()->async([&] {
            release.wait();
            ++done;
        });
    DispatchQueue::global()->async([&] { release.count_down(); });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return done == 64; }, 10s));
}

TEST(Dispatch, AsyncAfterNeverRunsEarly)
{
    struct Probe {
        std::chrono::steady_clock::time_point queued;
        std::chrono::steady_clock::duration delay;
        std::atomic<bool> ran{false};
        bool early = false;
    };
    // Each probe lives on the heap so its address stays fixed while the vector grows, because the
    // blocks hold raw pointers to it.
    std::vector<std::unique_ptr<Probe>> probes;
    auto queues = {DispatchQueue::main(), DispatchQueue::global(), DispatchQueue::makeSerial("after")};
    for (const auto& queue : queues)
        for (auto delay : {0ms, 5ms, 30ms, 80ms}) {
            auto probe = std::make_unique<Probe>();
            Probe* p = probe.get();
            p->delay = delay;
            p->queued = std::chrono::steady_clock::now();
            queue->asyncAfter(delay, [p] {
                // Early means the block started before its delay had passed, measured from just
                // before asyncAfter was called.
                p->early = std::chrono::steady_clock::now() - p->queued < p->delay;
                p->ran = true;
            });
            probes.push_back(std::move(probe));
        }
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        for (auto& p : probes)
            if (!p->ran)
                return false;
        return true;
    }));
    for (auto& p : probes)
        EXPECT_FALSE(p->early);
}

TEST(Dispatch, SyncWaitsForTheBlock)
{
    auto queue = DispatchQueue::makeSerial("sync");
    int value = 0;
    // sync returns only after the block has run, so value is already set.
    queue->sync([&] { value = 42; });
    EXPECT_EQ(value, 42);
}

TEST(Dispatch, RunOnceRunsOnce)
{
    platform::OnceFlag flag;
    std::atomic<int> count{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { platform::runOnce(flag, [&] { ++count; }); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(count, 1);
}
