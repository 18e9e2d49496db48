// Renames of objects and folders against the test S3 server: what lands under which
// key, what the tree tells its observers, names that must not be taken, listings that
// are out of date, and failures and cancels part way.
#include <gtest/gtest.h>

#include "s3storage/AmazonS3RenameRequest.h"
#include "s3storage/S3StorageServerSupport.h"
#include "storage/SingleFolderStorageCopyRequest.h"
#include "support/MemoryStreams.h"
#include "support/StorageTestSupport.h"

namespace {

using namespace s3storagetest;
using testsupport::MemoryReadStream;
using testsupport::MemoryWriteStream;
using Code = StorageError::Code;

class AmazonS3RenameTest : public S3StorageServerTest {
protected:
    void SetUp() override
    {
        S3StorageServerTest::SetUp();
        application = testsupport::RecordingApplication::install();
        application->setAccount(root, testsupport::makeAccountToken());
        observer = std::make_shared<RecordingDelegate>();
        root->addDelegate(observer);
    }

    // Puts the keys, then lists the bucket afresh.
    void fill(const std::vector<std::pair<std::string, std::string>>& keys)
    {
        ASSERT_TRUE(server().putObjects(bucket, keys));
        bucketItem->clearChildren();
        ASSERT_EQ(run(*bucketItem->enumChildrenRequest()), std::nullopt);
    }

    std::vector<std::string> keysUnder(const std::string& prefix)
    {
        std::vector<std::string> keys;
        for (const auto& key : storedKeys(*root, bucket))
            if (key.starts_with(prefix))
                keys.push_back(key);
        return keys;
    }

    std::vector<std::string> sent(const std::string& method)
    {
        std::vector<std::string> paths;
        for (const auto& record : server().requestLog())
            if (record.method == method)
                paths.push_back(record.path);
        return paths;
    }

    std::string download(const std::shared_ptr<StorageItem>& item)
    {
        const auto sink = std::make_shared<MemoryWriteStream>();
        EXPECT_EQ(run(*item->downloadRequest(std::nullopt, sink, "sink", false)), std::nullopt);
        const auto data = sink->data();
        return std::string(data.begin(), data.end());
    }

    // An item at a path that is not in the tree, to ask the root about.
    std::shared_ptr<AmazonS3StorageChildItem> probe(const std::shared_ptr<AmazonS3StorageItem>& folder,
                                                    const std::string& name, bool isFolder) const
    {
        return folder->makeChildItem(root, S3File(isFolder, name), folder, bucketItem->s3Bucket());
    }

    std::shared_ptr<testsupport::RecordingApplication> application;
    std::shared_ptr<RecordingDelegate> observer;
};

TEST_F(AmazonS3RenameTest, AFileGetsItsNewNameInItsPlaceWithoutAHistoryRecord)
{
    fill({{"a/b.txt", "bee"}, {"a/z.txt", "zed"}});
    const auto folder = childNamed(*bucketItem, "a");
    const auto file = listed(folder, "b.txt");
    ASSERT_TRUE(file);
    const auto target = probe(folder, "c.txt", false);
    EXPECT_FALSE(root->isRenamingTarget(*target));
    observer->notices.clear();

    const auto request = file->renameRequest("c.txt");
    EXPECT_EQ(request->progress(), 0.0);
    Outcome outcome;
    request->execute(outcome.recorder());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !observer->notices.empty(); }));
    EXPECT_TRUE(root->isRenamingTarget(*target)) << "bk/a/c.txt while it runs";
    EXPECT_EQ(file->state(), StorageItemState::renaming);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_FALSE(root->isRenamingTarget(*target));
    EXPECT_EQ(request->progress(), 100.0);

    EXPECT_EQ(observer->notices, (std::vector<std::string>{"change b.txt", "replace a b.txt c.txt"}));
    EXPECT_EQ(namesOf(*folder->children()), (std::vector<std::string>{"c.txt", "z.txt"}));
    const auto renamed = childNamed(*folder, "c.txt");
    EXPECT_EQ(renamed->state(), StorageItemState::normal);
    EXPECT_EQ(renamed->size(), 3u);
    EXPECT_EQ(download(renamed), "bee");
    EXPECT_EQ(keysUnder("a/"), (std::vector<std::string>{"a/c.txt", "a/z.txt"}));
    EXPECT_TRUE(application->records.empty());
}

TEST_F(AmazonS3RenameTest, AFolderMovesEveryKeyUnderItsNewNameAndTakesTheOldPlace)
{
    fill({{"d/", ""}, {"d/x", "ex"}, {"d/s/", ""}, {"d/s/y", "why"}, {"p/", ""}, {"p/q", "queue"}, {"z", "zed"}});
    const auto folder = childNamed(*bucketItem, "d");
    ASSERT_TRUE(folder);

    // Held at its first delete, a rename has its copy done and its delete not.
    ASSERT_NE(server().stallRequest("DELETE", ""), 0);
    const auto held = childNamed(*bucketItem, "p")->renameRequest("r");
    Outcome outcome;
    held->execute(outcome.recorder());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !sent("DELETE").empty(); }));
    EXPECT_EQ(held->progress(), 50.0);
    EXPECT_TRUE(root->isRenamingTarget(*probe(bucketItem, "r", true))) << "bk/r/ while it runs";
    held->cancel();
    ASSERT_TRUE(outcome.wait());
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), Code::canceled);
    ASSERT_TRUE(server().clearFaults());

    const auto target = probe(bucketItem, "e", true);
    const auto request = folder->renameRequest("e");
    Outcome renamed;
    request->execute(renamed.recorder());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !sent("PUT").empty() && sent("PUT").back().ends_with("/e/"); }));
    EXPECT_TRUE(root->isRenamingTarget(*target)) << "bk/e/ while it runs";
    EXPECT_EQ(childNamed(*bucketItem, "e"), nullptr) << "the new folder shows only at the end";
    ASSERT_TRUE(renamed.wait());
    // The copy found its new folder only through the tree: hidden from the bucket's
    // cache, a lookup there would have failed.
    EXPECT_EQ(renamed.error, std::nullopt) << renamed.error->description();
    EXPECT_EQ(request->progress(), 100.0);
    EXPECT_FALSE(root->isRenamingTarget(*target));

    EXPECT_EQ(keysUnder("d"), std::vector<std::string>{});
    EXPECT_EQ(keysUnder("e"), (std::vector<std::string>{"e/", "e/s/", "e/s/y", "e/x"}));
    EXPECT_EQ(namesOf(*bucketItem->children()), (std::vector<std::string>{"e", "p", "z"}));
    const auto newFolder = childNamed(*bucketItem, "e");
    EXPECT_TRUE(newFolder->isFolder());
    EXPECT_EQ(newFolder->state(), StorageItemState::normal);
    EXPECT_EQ(observer->notices.back(), "replace " + bucket + " d e");
    EXPECT_EQ(download(listed(newFolder, "x")), "ex");
}

TEST_F(AmazonS3RenameTest, ANameInUseEndsWithDuplicateNewNameAndNothingIsCopied)
{
    fill({{"a/b.txt", "bee"}, {"a/z.txt", "zed"}});
    const auto folder = childNamed(*bucketItem, "a");
    const auto file = listed(folder, "b.txt");
    ASSERT_TRUE(file);
    // Stored after the folder was listed: only the server knows it.
    ASSERT_TRUE(server().putObject(bucket, "a/late.txt", "late"));
    // A running upload shows in the folder.
    ASSERT_NE(server().stallRequest("PUT", "^/" + bucket + "/a/up\\.txt$"), 0);
    Outcome upload;
    folder->uploadRequest(std::make_shared<MemoryReadStream>(StorageBytes(4, 'u')), "memory", "up.txt", false)
        ->execute(upload.recorder());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return childNamed(*folder, "up.txt") != nullptr; }));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return sent("PUT").size() == 1; }));
    observer->notices.clear();

    for (const char* name : {"z.txt", "b.txt", "up.txt", "late.txt"}) {
        SCOPED_TRACE(name);
        const auto error = run(*file->renameRequest(name));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), Code::duplicateNewName);
        EXPECT_EQ(error->nativeMessage(), "");
        EXPECT_EQ(file->state(), StorageItemState::normal);
    }
    EXPECT_EQ(sent("PUT").size(), 1u) << "only the held upload";
    EXPECT_EQ(observer->notices.size(), 8u) << "renaming, then normal again, each time";

    // Refused before anything is made or sent.
    ASSERT_TRUE(server().clearLog());
    for (const char* name : {"", "x/y", "/"}) {
        SCOPED_TRACE(name);
        const auto error = run(*file->renameRequest(name));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), Code::invalidPath);
        EXPECT_EQ(error->nativeMessage(), "");
    }
    // Made directly, past the factory: refused all the same, and the tree hears nothing.
    for (const char* name : {"p/q", ".", ".."}) {
        SCOPED_TRACE(name);
        Events events;
        const auto direct = std::make_shared<AmazonS3RenameRequest>(
            file, name, [&](const auto&) { events.push_back("execution"); },
            [&](const auto&, const std::optional<StorageError>&) { events.push_back("completion"); });
        const auto error = runRecorded(*direct, events);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), Code::invalidPath);
        EXPECT_EQ(events, (Events{"caller"}));
    }
    EXPECT_EQ(observer->notices.size(), 8u) << "no notice since";
    EXPECT_TRUE(server().requestLog().empty());

    // The tree's start callback runs before its finish callback, also here.
    Events events;
    const auto direct = std::make_shared<AmazonS3RenameRequest>(
        file, "z.txt", [&](const auto&) { events.push_back("execution"); },
        [&](const auto&, const std::optional<StorageError>&) { events.push_back("completion"); });
    ASSERT_TRUE(runRecorded(*direct, events));
    EXPECT_EQ(events, (Events{"execution", "completion", "caller"}));

    // Letter case makes another name.
    EXPECT_EQ(run(*file->renameRequest("B.txt")), std::nullopt);
    ASSERT_TRUE(server().clearFaults());
    ASSERT_TRUE(upload.wait());
    EXPECT_EQ(keysUnder("a/b"), std::vector<std::string>{});
    EXPECT_EQ(keysUnder("a/B"), std::vector<std::string>{"a/B.txt"});

    // Two renames to one name at once: the second one is refused, although neither
    // the cache nor the server has the first one's new object yet.
    Outcome first;
    Outcome second;
    childNamed(*folder, "B.txt")->renameRequest("c.txt")->execute(first.recorder());
    childNamed(*folder, "z.txt")->renameRequest("c.txt")->execute(second.recorder());
    ASSERT_TRUE(first.wait() && second.wait());
    EXPECT_EQ(first.error, std::nullopt);
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->code(), Code::duplicateNewName);
    EXPECT_EQ(download(childNamed(*folder, "c.txt")), "bee");
    EXPECT_EQ(download(childNamed(*folder, "z.txt")), "zed");
    EXPECT_EQ(childNamed(*folder, "z.txt")->state(), StorageItemState::normal);
}

TEST_F(AmazonS3RenameTest, AFolderListedBeforeAKeyArrivedTakesItAlongAndWhatCannotBeCopiedStays)
{
    fill({{"d/", ""}, {"d/x", "ex"}, {"f/", ""}, {"f/x", "file"}, {"f/x/y", "inside"}});
    const auto folder = childNamed(*bucketItem, "d");
    ASSERT_TRUE(listed(folder, "x"));
    ASSERT_TRUE(server().putObject(bucket, "d/late.txt", "late"));
    EXPECT_EQ(run(*folder->renameRequest("e")), std::nullopt);
    EXPECT_EQ(keysUnder("d"), std::vector<std::string>{});
    EXPECT_EQ(keysUnder("e"), (std::vector<std::string>{"e/", "e/late.txt", "e/x"}));

    // A file x and a folder x/ list as one "x": one of them cannot be copied, and it
    // stays under the old name.
    const auto mixed = childNamed(*bucketItem, "f");
    observer->notices.clear();
    const auto error = run(*mixed->renameRequest("g"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), Code::fileCreationError) << error->description();
    const auto left = keysUnder("f/");
    EXPECT_TRUE(left == std::vector<std::string>({"f/", "f/x"}) || left == std::vector<std::string>({"f/", "f/x/y"}))
        << testing::PrintToString(left);
    EXPECT_EQ(mixed->state(), StorageItemState::normal);
    EXPECT_EQ(childNamed(*bucketItem, "f"), mixed);
    EXPECT_EQ(childNamed(*bucketItem, "g"), nullptr);
    EXPECT_EQ(observer->notices.back(), "change f");
}

TEST_F(AmazonS3RenameTest, AFailedOrCanceledCopyLeavesEveryOldKeyAndTheItemNormal)
{
    const std::vector<std::string> old = {"d/", "d/s/", "d/s/y", "d/x"};
    fill({{"d/", ""}, {"d/x", "ex"}, {"d/s/", ""}, {"d/s/y", "why"}});
    const auto folder = childNamed(*bucketItem, "d");

    ASSERT_NE(server().failNth("PUT", "^/" + bucket + "/e/x$", 1, 500, "InternalError"), 0);
    const auto failed = run(*folder->renameRequest("e"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code(), Code::networkError);
    EXPECT_EQ(keysUnder("d"), old);
    EXPECT_EQ(folder->state(), StorageItemState::normal);
    EXPECT_EQ(std::count(observer->notices.begin(), observer->notices.end(), "change d"), 2);
    EXPECT_EQ(observer->notices.back(), "change d");
    EXPECT_TRUE(sent("DELETE").empty()) << "the delete never ran";

    ASSERT_TRUE(server().clearLog());
    ASSERT_NE(server().stallRequest("PUT", "^/" + bucket + "/f/s/y$"), 0);
    const auto request = folder->renameRequest("f");
    Outcome canceled;
    request->execute(canceled.recorder());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !sent("PUT").empty() && sent("PUT").back().ends_with("/f/s/y"); }));
    request->cancel();
    ASSERT_TRUE(canceled.wait());
    ASSERT_TRUE(canceled.error);
    EXPECT_EQ(canceled.error->code(), Code::canceled);
    ASSERT_TRUE(server().clearFaults());
    testsupport::pumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(sent("DELETE").empty());
    EXPECT_EQ(keysUnder("d"), old);
    EXPECT_EQ(folder->state(), StorageItemState::normal);
    EXPECT_TRUE(application->records.empty());
}

}  // namespace
