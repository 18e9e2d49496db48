// The history store's thumbnail queue over an in-memory storage: one download at a
// time in order, and what becomes of the downloads of entries that go meanwhile.
#include <gtest/gtest.h>

#include "account/AmazonS3CompatibleAccount.h"
#include "support/MemoryStorage.h"
#include "tests/accountwindow/HistoryTestSupport.h"

namespace {

using namespace historytest;
using testsupport::MemoryStorage;
using testsupport::pumpUntil;

StorageBytes bytes(const std::string& text)
{
    return StorageBytes(text.begin(), text.end());
}

bool contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class HistoryStoreQueueTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        fixture.accessor->roots[account.id()] = storage->makeRoot("R");
        for (const char* name : {"a", "b", "c"})
            storage->putFile(std::string("/thumbs/") + name, bytes(std::string("image ") + name));
    }

    // One event of the account whose thumbnail is /thumbs/<name>.
    std::shared_ptr<History> add(const std::string& name)
    {
        const auto added = fixture.store->addHistories(account, notifies({{.id = name, .thumbnailPath = "/thumbs/" + name}}));
        EXPECT_EQ(added.size(), 1u);
        return added.empty() ? nullptr : added[0];
    }

    bool waitForUpdate(const std::shared_ptr<History>& history)
    {
        return pumpUntil([&] { return fixture.delegate->count("update " + history->id()) > 0; });
    }

    std::vector<std::string> downloads() const
    {
        std::vector<std::string> calls;
        for (const auto& call : storage->calls())
            if (call.find("download") != std::string::npos)
                calls.push_back(call);
        return calls;
    }

    AmazonS3CompatibleAccount account{std::string("ACC-1")};
    std::shared_ptr<MemoryStorage> storage = MemoryStorage::make();
    StoreFixture fixture;
};

TEST_F(HistoryStoreQueueTest, DownloadsRunOneAtATimeInOrder)
{
    storage->hold();
    const auto added = fixture.store->addHistories(
        account, notifies({{.id = "a", .thumbnailPath = "/thumbs/a"}, {.id = "b", .thumbnailPath = "/thumbs/b"}}));
    const auto c = add("c");
    ASSERT_TRUE(pumpUntil([&] { return !downloads().empty(); }));
    EXPECT_EQ(downloads(), std::vector<std::string>{"download /thumbs/a"});
    storage->release();

    ASSERT_TRUE(waitForUpdate(c));
    EXPECT_EQ(downloads(), (std::vector<std::string>{"download /thumbs/a", "complete download /thumbs/a",
                                                     "download /thumbs/b", "complete download /thumbs/b",
                                                     "download /thumbs/c", "complete download /thumbs/c"}));
    for (const auto& history : {added[0], added[1], c}) {
        EXPECT_EQ(fixture.delegate->count("update " + history->id()), 1);
        EXPECT_EQ(readFile(thumbnailFile(home, history->id())), "image " + history->notificationID.value());
    }
}

TEST_F(HistoryStoreQueueTest, ARemovedEntrysWaitingDownloadNeverStarts)
{
    storage->hold();
    const auto a = add("a");
    const auto b = add("b");
    fixture.store->removeHistories({b->id()});
    storage->release();
    ASSERT_TRUE(waitForUpdate(a));
    // The queue is idle again: a later entry's download runs next.
    const auto c = add("c");
    ASSERT_TRUE(waitForUpdate(c));
    EXPECT_FALSE(contains(downloads(), "download /thumbs/b"));
    EXPECT_EQ(fixture.delegate->count("update " + b->id()), 0);
    std::vector<std::string> expected{a->id() + ".dat", c->id() + ".dat"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(thumbnailsFolder(home)), expected);
}

TEST_F(HistoryStoreQueueTest, ADownloadOfAnEntryThatWentMeanwhileLeavesNoFile)
{
    const struct {
        const char* name;
        std::function<void(HistoryStore&, const History&)> remove;
    } cases[] = {
        {"removed by identifier", [](HistoryStore& store, const History& history) { store.removeHistories({history.id()}); }},
        {"removed with its account",
         [](HistoryStore& store, const History&) { store.removeHistoriesOfAccount(AmazonS3CompatibleAccount(std::string("ACC-1"))); }},
        {"all removed", [](HistoryStore& store, const History&) { store.removeAll(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempHome caseHome;
        storage->clearCalls();
        fixture = StoreFixture();
        SetUp();
        storage->hold();
        const auto running = add("a");
        const auto waiting = add("b");
        ASSERT_TRUE(pumpUntil([&] { return contains(downloads(), "download /thumbs/a"); }));
        c.remove(*fixture.store, *running);
        if (std::string(c.name) != "all removed")
            fixture.store->removeHistories({waiting->id()});
        storage->release();

        // The redraw notice still goes; the queue has nothing left to start.
        ASSERT_TRUE(waitForUpdate(running));
        EXPECT_EQ(fixture.accessor->asked, std::vector<std::string>{"ACC-1"});
        EXPECT_TRUE(namesIn(thumbnailsFolder(caseHome)).empty()) << testing::PrintToString(namesIn(thumbnailsFolder(caseHome)));
    }
}

}  // namespace
