#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Memory.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// Where and in which order values were freed.
struct Frees {
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> freed;
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return freed.size();
    }
};

// Records its own freeing; a moved-from value records nothing.
struct Tracked {
    std::shared_ptr<Frees> frees;
    int number = 0;

    Tracked(std::shared_ptr<Frees> to, int n) : frees(std::move(to)), number(n) {}
    Tracked(Tracked&&) = default;
    ~Tracked()
    {
        if (!frees)
            return;
        std::lock_guard lock(frees->mutex);
        frees->freed.emplace_back(number, std::this_thread::get_id());
    }
};

}  // namespace

TEST(Memory, ReleasedValuesAreFreedOffTheCallingThreadInTheirOrder)
{
    auto frees = std::make_shared<Frees>();
    for (int i = 0; i < 3; ++i)
        platform::releaseInBackground(Tracked(frees, i));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return frees->count() == 3; }, 5s));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frees->freed[std::size_t(i)].first, i);
        EXPECT_NE(frees->freed[std::size_t(i)].second, std::this_thread::get_id());
    }
}

TEST(Memory, TheReleaseOfFreePagesComesAfterTheValuesQueuedBeforeIt)
{
    auto frees = std::make_shared<Frees>();
    for (int i = 0; i < 100; ++i)
        platform::releaseInBackground(Tracked(frees, i));
    platform::releaseFreeMemoryAfterReleases();
    EXPECT_EQ(frees->count(), 100u);
}
