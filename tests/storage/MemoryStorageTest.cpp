/*
 * Drives the in-memory storage through its own requests to check two test switches: a read or
 * write failure set for a chosen chunk, and a hold that keeps started requests pending until
 * release. Every call and completion is logged in order for comparison. Observer turns item
 * notifications into short strings. Tests use runRequest when they only need the outcome, and
 * startRequest, pumpFor and waitForCompletion when a request must stay pending while the test acts
 * on it.
 */
#include <gtest/gtest.h>

#include "storage/StorageItemDelegate.h"
#include "support/MemoryStorage.h"
#include "support/MemoryStreams.h"
#include "support/StorageTestSupport.h"

// The switches of the in-memory storage that the tests of the queue, copies and
// deletes rely on.
namespace {

using namespace testsupport;
using Code = StorageError::Code;

// Appends one string per notification to events, in arrival order; a replace records only the name
// of its last item argument, and a bulk removal records only the count.
class Observer final : public StorageItemDelegate {
public:
    void storageItemDidChange(const Item&) override { events.push_back("change"); }
    void storageItemDidAddChild(const Item&, const Item& child) override { events.push_back("add " + child->name()); }
    void storageItemDidRemoveChild(const Item&, const Item& child, std::size_t index) override
    {
        events.push_back("remove " + child->name() + " at " + std::to_string(index));
    }
    void storageItemDidReplaceChild(const Item&, const Item&, const Item& child) override
    {
        events.push_back("replace " + child->name());
    }
    void storageItemDidRemoveChildren(const Item&, const std::vector<Item>& children) override
    {
        events.push_back("clear " + std::to_string(children.size()));
    }
    std::vector<std::string> events;
};

TEST(MemoryStorageTest, FailsTheChosenChunkAndEndsTheStream)
{
    const auto storage = MemoryStorage::make();
    // With 10-byte chunks the 35-byte file reads as 10, 10, 10 and 5 bytes. failReadAt(2) counts
    // from one, so the sink takes the first 10 bytes and is then cancelled, never closed.
    storage->setChunkSize(10);
    storage->putFile("/a", patternBytes(35));
    const auto root = storage->makeRoot();

    storage->failReadAt(2);
    auto sink = std::make_shared<MemoryWriteStream>();
    auto outcome = runRequest(root->downloadRequest("/a", sink, "sink", false));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->nativeMessage(), "read failed");
    EXPECT_EQ(sink->events(), (std::vector<std::string>{"write 10", "cancel"}));

    // The third chunk of the upload fails with the given error, which reaches the outcome with its
    // code intact.
    storage->failWriteAt(3, StorageError(Code::quotaExceeded, ""));
    outcome = runRequest(root->uploadRequest(std::make_shared<MemoryReadStream>(patternBytes(35)), "src", "b", false));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), Code::quotaExceeded);
    EXPECT_FALSE(storage->exists("/b")) << "a failed upload stores nothing";
}

TEST(MemoryStorageTest, HeldRequestsWaitAndCallsAreRecordedInOrder)
{
    const auto storage = MemoryStorage::make();
    const auto root = storage->makeRoot();
    const auto observer = std::make_shared<Observer>();
    root->addDelegate(observer);
    ASSERT_FALSE(runRequest(root->enumChildrenRequest()).error);

    storage->hold();
    const auto create = root->createFolderRequest("f", std::nullopt);
    const auto upload = root->uploadRequest(std::make_shared<MemoryReadStream>(patternBytes(3)), "src", "x", false);
    const auto created = startRequest(create);
    const auto uploaded = startRequest(upload);
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(created->completed() || uploaded->completed()) << "held";
    // A held request still answers a cancel: the upload completes as canceled before release, and
    // the log shows the cancel and then its completion.
    upload->cancel();
    ASSERT_TRUE(waitForCompletion(upload, *uploaded));
    EXPECT_EQ(uploaded->error, StorageError(Code::canceled, ""));
    storage->release();
    ASSERT_TRUE(waitForCompletion(create, *created));
    EXPECT_FALSE(created->error);

    EXPECT_EQ(storage->calls(), (std::vector<std::string>{"list /", "complete list /", "createFolder /f", "upload /x",
                                                          "cancel upload /x", "complete upload /x",
                                                          "complete createFolder /f"}));
    // The canceled upload adds no child, and listing the empty root announced nothing, so only the
    // folder's arrival was observed.
    EXPECT_EQ(observer->events, (std::vector<std::string>{"add f"}));
    const auto folder = root->children()->front();
    ASSERT_FALSE(runRequest(folder->deleteRequest(false)).error);
    EXPECT_EQ(observer->events.back(), "remove f at 0");
}

}  // namespace
