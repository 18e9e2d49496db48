/*
 * Tests StorageRequestQueue using ManualStorageRequest, a request that starts on execute and
 * completes only when the test calls finish. Recorder is a delegate that, at each change notice,
 * writes the queue's state of every watched request as one digit, or '-' when the queue no longer
 * holds it, so a whole run reduces to a list of short strings. The tests cover the parallel limit
 * and start order, canceling waiting and running requests, removing them, a limit of zero, and
 * delegates that are released or removed.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "lib/Logger.h"
#include "storage/StorageRequestQueue.h"
#include "support/LogCapture.h"
#include "support/StorageTestSupport.h"

namespace {

using namespace testsupport;
using State = StorageRequestState;
using Code = StorageError::Code;

// Records the states of the watched requests at every notice.
class Recorder final : public StorageRequestQueueDelegate {
public:
    // The watched requests are fixed at construction, and their order gives the digit order of
    // each notice.
    explicit Recorder(std::vector<std::shared_ptr<ManualStorageRequest>> watched) : m_watched(std::move(watched)) {}

    void storageRequestQueueDidChange(StorageRequestQueue& queue) override
    {
        std::string line;
        for (const auto& request : m_watched) {
            // state returns std::nullopt for a request the queue does not hold, which is written
            // as '-'.
            const auto state = queue.state(*request);
            line += state ? std::to_string(static_cast<int>(*state)) : "-";
        }
        notices.push_back(line);
    }

    std::vector<std::string> notices;

private:
    std::vector<std::shared_ptr<ManualStorageRequest>> m_watched;
};

// The requests are titled r0, r1 and so on, in creation order.
std::vector<std::shared_ptr<ManualStorageRequest>> makeRequests(int count)
{
    std::vector<std::shared_ptr<ManualStorageRequest>> requests;
    for (int i = 0; i < count; ++i)
        requests.push_back(std::make_shared<ManualStorageRequest>("r" + std::to_string(i)));
    return requests;
}

TEST(StorageRequestQueueTest, RunsTwoAtATimeInOrderAndTellsEveryChange)
{
    // The constructor argument is the number of requests run at once.
    const auto queue = std::make_shared<StorageRequestQueue>(2);
    const auto r = makeRequests(3);
    const auto recorder = std::make_shared<Recorder>(r);
    queue->addDelegate(recorder);

    for (const auto& request : r)
        queue->add(request);
    // add starts a request synchronously while a slot is free, so the first two have already run
    // execute here.
    EXPECT_EQ(r[0]->executeCount(), 1);
    EXPECT_EQ(r[1]->executeCount(), 1);
    EXPECT_EQ(r[2]->executeCount(), 0) << "two at a time";

    // Finishing r1 frees a slot, but r2 starts on a later turn, so the loop is pumped until it
    // does.
    r[1]->finish();
    ASSERT_TRUE(pumpUntil([&] { return r[2]->executeCount() == 1; }));
    r[0]->finish(StorageError(Code::networkError, "x"));
    r[2]->finish();
    // The six notices are three adds, then one for each finish. In "121", r1's completion and r2's
    // start share a single notice.
    ASSERT_TRUE(pumpUntil([&] { return recorder->notices.size() == 6; }));
    // Digits are the states of r0 r1 r2: 0 waiting, 1 processing, 2 completed, 3 failed.
    EXPECT_EQ(recorder->notices,
              (std::vector<std::string>{"1--", "11-", "110", "121", "321", "322"}));
    for (const auto& request : r)
        EXPECT_EQ(request->executeCount(), 1);

    // Iterating gives queue order; removing a finished request tells and forgets it.
    auto iterator = queue->makeIterator();
    EXPECT_EQ(iterator.next(), r[0]);
    // Removing a finished request drops it from the queue, so its state becomes std::nullopt and
    // the notice shows '-' for it.
    queue->remove(r[0]);
    EXPECT_EQ(queue->state(*r[0]), std::nullopt);
    EXPECT_EQ(recorder->notices.back(), "-22");
    // The iterator keeps a position in the live list. After r0 is removed, the next position holds
    // r2, so r1 is not returned.
    EXPECT_EQ(iterator.next(), r[2]) << "the iterator reads the live list";
    // Past the end, next() returns nullptr.
    EXPECT_EQ(iterator.next(), nullptr);
}

TEST(StorageRequestQueueTest, CancelCases)
{
    struct Case {
        const char* name;
        bool running;
        std::optional<StorageError> completion;  // how a running request answers the cancel
        State expected;
        bool logged;
    };
    // The four rows cover a waiting request and a running one whose completion reports success, a
    // cancel, or another error.
    const std::vector<Case> cases = {
        {"waiting", false, std::nullopt, State::canceled, false},
        {"running, finishes first", true, std::nullopt, State::completed, false},
        {"running, canceled", true, StorageError(Code::canceled, ""), State::canceled, true},
        {"running, fails", true, StorageError(Code::networkError, "gone"), State::failed, true},
    };
    for (const auto& c : cases) {
        LogCapture log;
        // With a limit of 1, the blocker holds the only slot, so the request stays waiting in the
        // waiting case. Running cases add no blocker, so the request starts at once.
        const auto queue = std::make_shared<StorageRequestQueue>(1);
        const auto blocker = std::make_shared<ManualStorageRequest>("blocker");
        const auto request = std::make_shared<ManualStorageRequest>("the request");
        const auto recorder = std::make_shared<Recorder>(std::vector{request});
        queue->addDelegate(recorder);
        if (!c.running)
            queue->add(blocker);
        queue->add(request);
        ASSERT_EQ(request->executeCount(), c.running ? 1 : 0) << c.name;

        queue->cancel(request);
        // A waiting request becomes canceled (4) at once. A running one stays processing (1) and
        // is only asked to cancel.
        EXPECT_EQ(recorder->notices.back(), c.running ? "1" : "4") << c.name << ": told of the cancel";
        if (c.running) {
            EXPECT_EQ(request->cancelCount(), 1) << c.name;
            EXPECT_EQ(queue->state(*request), State::processing) << c.name << ": until the completion decides";
            // The completion decides the final state: none gives completed, a canceled error gives
            // canceled, and any other error gives failed.
            request->finish(c.completion);
            ASSERT_TRUE(pumpUntil([&] { return queue->state(*request) != State::processing; })) << c.name;
        } else {
            blocker->finish();
            ASSERT_TRUE(pumpUntil([&] { return queue->state(*blocker) == State::completed; })) << c.name;
            EXPECT_EQ(request->executeCount(), 0) << c.name << ": a canceled waiting request never runs";
        }
        EXPECT_EQ(queue->state(*request), c.expected) << c.name;

        const auto lines = log.lines();
        // Exactly one error line appears for the canceled and failed running cases, and none for a
        // success or a canceled waiting request.
        const auto errors = std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.level == 'e'; });
        EXPECT_EQ(errors, c.logged ? 1 : 0) << c.name;
        if (c.logged) {
            // The error line is "request:", the request's title, a space, and the completion's
            // description.
            EXPECT_EQ(lines.back().text, "request:the request " + c.completion->description()) << c.name;
        }
    }
}

TEST(StorageRequestQueueTest, UnknownRequestsZeroSlotsAndGoneObservers)
{
    // A limit of 0 means no request is ever started.
    const auto idle = std::make_shared<StorageRequestQueue>(0);
    const auto request = std::make_shared<ManualStorageRequest>();
    auto recorder = std::make_shared<Recorder>(std::vector{request});
    idle->addDelegate(recorder);

    EXPECT_EQ(idle->state(*request), std::nullopt);
    idle->cancel(request);
    idle->remove(request);
    // cancel and remove of a request the queue does not hold change nothing and send no notice.
    EXPECT_TRUE(recorder->notices.empty()) << "no notice for a request the queue does not hold";

    idle->add(request);
    pumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(request->executeCount(), 0) << "a parallel count of 0 starts nothing";
    EXPECT_EQ(idle->state(*request), State::waiting);

    // Observers are held weakly; a removed one hears nothing more.
    recorder.reset();
    idle->cancel(request);
    const auto second = std::make_shared<Recorder>(std::vector{request});
    idle->addDelegate(second);
    // removeDelegate takes the raw pointer, so a delegate added and then removed hears nothing of
    // the remove that follows.
    idle->removeDelegate(second.get());
    idle->remove(request);
    EXPECT_TRUE(second->notices.empty());
    EXPECT_TRUE(idle->requests().empty());
}

TEST(StorageRequestQueueTest, ARunningRequestThatIsRemovedIsCanceledAndHoldsItsSlotUntilItCompletes)
{
    const auto queue = std::make_shared<StorageRequestQueue>(1);
    const auto r = makeRequests(3);
    // Counts how many of the three requests are currently running.
    const auto running = [&] {
        return std::count_if(r.begin(), r.end(), [](const auto& request) { return request->running(); });
    };
    queue->add(r[0]);
    queue->add(r[1]);
    ASSERT_TRUE(r[0]->running());

    // Removing a running request cancels it and drops it from the list and the states, but its
    // slot stays taken until it completes.
    queue->remove(r[0]);
    EXPECT_EQ(r[0]->cancelCount(), 1) << "removing a running request stops it";
    EXPECT_EQ(queue->state(*r[0]), std::nullopt);
    EXPECT_EQ(queue->requests().size(), 1u);
    // A later add runs a start step: the slot is still taken.
    queue->add(r[2]);
    EXPECT_EQ(running(), 1);
    EXPECT_EQ(r[1]->executeCount(), 0);

    // r0's completion frees the slot, so on a later turn r1 starts, while r2 waits behind it.
    r[0]->finish(StorageError(Code::canceled, ""));
    ASSERT_TRUE(pumpUntil([&] { return r[1]->executeCount() == 1; }));
    EXPECT_EQ(running(), 1);
    EXPECT_EQ(r[2]->executeCount(), 0);
    EXPECT_EQ(queue->state(*r[1]), State::processing);

    // Removing a finished or waiting request frees nothing that was not free.
    r[1]->finish();
    ASSERT_TRUE(pumpUntil([&] { return r[2]->executeCount() == 1; }));
    // r1 has already finished, so removing it cancels nothing, and r2 stays the one running
    // request.
    queue->remove(r[1]);
    EXPECT_EQ(r[1]->cancelCount(), 0) << "a finished request is not canceled";
    EXPECT_EQ(running(), 1);
}

}  // namespace
