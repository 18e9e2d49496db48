// The item factories and how the tree follows the requests they make, against the
// test S3 server: placeholders of uploads and new folders, deletes, buckets,
// permissions, the root's downloads, history records and items cut off from the tree.
#include <gtest/gtest.h>

#include "Bucketry/S3Bucket.h"
#include "lib/StringManager.h"
#include "storage/SingleFolderStorageCopyRequest.h"
#include "s3storage/S3StorageServerSupport.h"
#include "support/LoopbackAmazonHosts.h"
#include "support/MemoryStreams.h"
#include "support/StorageTestSupport.h"

namespace {

using namespace s3storagetest;
using testsupport::MemoryReadStream;
using testsupport::MemoryWriteStream;

// Wraps text's bytes in a new read stream; each call makes its own stream.
std::shared_ptr<MemoryReadStream> bytes(const std::string& text)
{
    return std::make_shared<MemoryReadStream>(StorageBytes(text.begin(), text.end()));
}

// Copies the sink's collected bytes into a string so it can be compared with expected text.
std::string textOf(const MemoryWriteStream& sink)
{
    const auto data = sink.data();
    return std::string(data.begin(), data.end());
}

// Fixture whose bucket holds a/b.txt, x.txt and z.txt. observer records the tree's notices as
// strings such as "add <parent> <name>", "remove <parent> <name> <index>", "replace …" and "change
// <name>", and the tests compare these strings.
class AmazonS3TreeUpdatesTest : public S3StorageServerTest {
protected:
    void SetUp() override
    {
        S3StorageServerTest::SetUp();
        ASSERT_TRUE(server().putObjects(bucket, {{"a/b.txt", "bee"}, {"x.txt", "ex"}, {"z.txt", "zed"}}));
        observer = std::make_shared<RecordingDelegate>();
        root->addDelegate(observer);
        // folderA is reached by listing the bucket, so the bucket's children are already listed
        // when each test begins; childNamed and indexOf on bucketItem rely on that.
        folderA = listed(bucketItem, "a");
        ASSERT_TRUE(folderA);
        // Clearing the server log lets each test see only the requests it causes.
        ASSERT_TRUE(server().clearLog());
        // The tests watch what running requests tell, not the listing's pages.
        observer->notices.clear();
    }

    // Returns the position of name among the folder's listed children. An unlisted folder counts
    // as having none, and a missing name yields the number of names: with a, x.txt and z.txt, "q"
    // gives 3.
    std::size_t indexOf(const StorageItem& folder, const std::string& name) const
    {
        const auto names = namesOf(folder.children().value_or(StorageItem::Children{}));
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    // Anchored pattern that matches the request path of one key in the bucket; it is used for
    // fault rules.
    std::string keyPath(const std::string& key) const { return "^/" + bucket + "/" + key + "$"; }

    std::shared_ptr<RecordingDelegate> observer;
    std::shared_ptr<AmazonS3StorageChildItem> folderA;
};

// First pass: the upload adds a placeholder at the end of the bucket and then changes it in place.
// Second pass: the first PUT to broken.txt is answered 500, so the placeholder is added and then
// removed from that same end index.
TEST_F(AmazonS3TreeUpdatesTest, AnUploadOfANewNameIsAppendedThenCompletedOrWithdrawn)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        observer->notices.clear();
        const std::string name = fails ? "broken.txt" : "new.txt";
        if (fails) {
            ASSERT_NE(server().failNth("PUT", keyPath(name), 1, 500, "InternalError"), 0);
        }
        // end is the child count before the upload and the index the placeholder takes. In the
        // first pass, with a, x.txt and z.txt listed, end is 3.
        const std::size_t end = bucketItem->children()->size();
        const auto error = run(*bucketItem->uploadRequest(bytes("fresh"), "memory", name, false));
        EXPECT_EQ(error.has_value(), fails);
        if (fails) {
            EXPECT_EQ(observer->notices, (std::vector<std::string>{"add " + bucket + " " + name,
                                                                   "remove " + bucket + " " + name + " " +
                                                                       std::to_string(end)}));
            EXPECT_EQ(childNamed(*bucketItem, name), nullptr);
        } else {
            EXPECT_EQ(observer->notices,
                      (std::vector<std::string>{"add " + bucket + " " + name, "change " + name}));
            const auto item = childNamed(*bucketItem, name);
            ASSERT_TRUE(item);
            EXPECT_EQ(indexOf(*bucketItem, name), end);
            // "fresh" is five bytes.
            EXPECT_EQ(item->size(), 5u);
            EXPECT_TRUE(item->date().has_value());
            EXPECT_EQ(item->state(), StorageItemState::normal);
            EXPECT_FALSE(item->uploadProgress().has_value());
        }
    }
}

// Uploading over x.txt puts a placeholder in its slot (a "replace" notice). When the PUT fails, a
// second replace puts the very same listed object back at the same index.
TEST_F(AmazonS3TreeUpdatesTest, AnUploadOverAnExistingNameTakesItsPlaceAndAFailureGivesItBack)
{
    const auto listedItem = childNamed(*bucketItem, "x.txt");
    const std::size_t index = indexOf(*bucketItem, "x.txt");
    ASSERT_NE(server().failNth("PUT", keyPath("x.txt"), 1, 500, "InternalError"), 0);
    EXPECT_TRUE(run(*bucketItem->uploadRequest(bytes("again"), "memory", "x.txt", false)));
    const std::string replace = "replace " + bucket + " x.txt x.txt";
    EXPECT_EQ(observer->notices, (std::vector<std::string>{replace, replace}));
    EXPECT_EQ(childNamed(*bucketItem, "x.txt"), listedItem) << "the listed item is back";
    EXPECT_EQ(indexOf(*bucketItem, "x.txt"), index);

    observer->notices.clear();
    EXPECT_EQ(run(*bucketItem->uploadRequest(bytes("again"), "memory", "x.txt", false)), std::nullopt);
    EXPECT_EQ(observer->notices, (std::vector<std::string>{replace, "change x.txt"}));
    const auto uploaded = childNamed(*bucketItem, "x.txt");
    // After a success the slot holds a new item object, still at x.txt's index, with the 5-byte
    // size of "again".
    EXPECT_NE(uploaded, listedItem);
    EXPECT_EQ(indexOf(*bucketItem, "x.txt"), index);
    EXPECT_EQ(uploaded->size(), 5u);
}

TEST_F(AmazonS3TreeUpdatesTest, AnUploadIntoAnUnlistedFolderShowsInTheNextListing)
{
    // Folder a is listed by nobody yet: no notices; a listing while the upload runs
    // shows the new item in place of the listed b.txt, in its page's one notice.
    ASSERT_NE(server().stallRequest("PUT", keyPath("a/b.txt")), 0);
    // Uploads over b.txt in folder a, whose PUT is stalled.
    const auto upload = folderA->uploadRequest(bytes("held"), "memory", "b.txt", false);
    Outcome outcome;
    upload->execute(outcome.recorder());
    // Pumps until the stalled PUT appears in the server log, so the listing below runs while the
    // upload is in flight.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        for (const auto& record : server().requestLog())
            if (record.method == "PUT")
                return true;
        return false;
    }));
    const auto during = listed(folderA, "b.txt");
    ASSERT_TRUE(during);
    EXPECT_EQ(during->state(), StorageItemState::uploading);
    const auto progress = during->uploadProgress();
    EXPECT_TRUE(progress.has_value()) << "an upload that runs has a progress";
    EXPECT_EQ(observer->notices, std::vector<std::string>{"adds a 1"});
    observer->notices.clear();

    // The cut connection fails the upload: the listed b.txt comes back.
    ASSERT_TRUE(server().clearFaults());
    ASSERT_TRUE(outcome.wait());
    EXPECT_TRUE(outcome.error);
    const auto after = childNamed(*folderA, "b.txt");
    ASSERT_TRUE(after);
    // After the failure, b.txt is a different object from the placeholder seen during the upload
    // and is back to normal; one replace notice reports the swap.
    EXPECT_NE(after, during);
    EXPECT_EQ(after->state(), StorageItemState::normal);
    EXPECT_EQ(observer->notices, (std::vector<std::string>{"replace a b.txt b.txt"}));
}

TEST_F(AmazonS3TreeUpdatesTest, ANewFolderIsAPlaceholderUntilItsMarkerIsStored)
{
    // The title is expected to be the localized create-folder string with @SRC set to "/x".
    const auto request = bucketItem->createFolderRequest("x", std::nullopt);
    EXPECT_EQ(request->title(), StringManager::shared().string(SystemInfos::effectiveLanguage(),
                                                               StringID::storageCreateFolderRequest, {{"@SRC", "/x"}}));
    Outcome outcome;
    request->execute(outcome.recorder());
    // Waits for the first notice, the placeholder's add, so the state read next is the
    // placeholder's while the request may still be running.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !observer->notices.empty(); }));
    const StorageItemState stateAtStart = childNamed(*bucketItem, "x")->state();
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(stateAtStart, StorageItemState::creating);
    EXPECT_EQ(observer->notices, (std::vector<std::string>{"add " + bucket + " x", "change x"}));
    const auto folder = childNamed(*bucketItem, "x");
    EXPECT_TRUE(folder->isFolder());
    EXPECT_EQ(folder->state(), StorageItemState::normal);
    // Exactly one request is sent: a marker object whose key is the folder name plus a trailing
    // slash.
    const auto sent = server().requestLog();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/" + bucket + "/x/");
}

// A DELETE answered 500 gives two change notices and leaves x.txt normal. A successful delete
// gives a change, then a remove with x.txt's former index, and the removed item stays in deleting.
TEST_F(AmazonS3TreeUpdatesTest, ADeletedFileLeavesItsFolderAndAFailedDeleteTurnsNormal)
{
    const auto item = childNamed(*bucketItem, "x.txt");
    const std::size_t index = indexOf(*bucketItem, "x.txt");
    ASSERT_NE(server().failNth("DELETE", keyPath("x.txt"), 1, 500, "InternalError"), 0);
    EXPECT_TRUE(run(*item->deleteRequest(false)));
    EXPECT_EQ(observer->notices, (std::vector<std::string>{"change x.txt", "change x.txt"}));
    EXPECT_EQ(item->state(), StorageItemState::normal);

    observer->notices.clear();
    EXPECT_EQ(run(*item->deleteRequest(false)), std::nullopt);
    EXPECT_EQ(observer->notices,
              (std::vector<std::string>{"change x.txt", "remove " + bucket + " x.txt " + std::to_string(index)}));
    EXPECT_EQ(childNamed(*bucketItem, "x.txt"), nullptr);
    EXPECT_EQ(item->state(), StorageItemState::deleting);
}

TEST_F(AmazonS3TreeUpdatesTest, DeleteIfEmptyListsTheFolderAfreshAndTakesOnlyItsMarker)
{
    // "d/" is d's marker. "dx" and "d2/k" share the prefix d but lie outside d/, and the expected
    // stored keys show they survive every step.
    ASSERT_TRUE(server().putObjects(bucket, {{"d/", ""}, {"d/x", "x"}, {"dx", "keep"}, {"d2/k", "keep"}}));
    // Emptying the bucket's children makes the next listing pick up d.
    bucketItem->clearChildren();
    const auto folder = listed(bucketItem, "d");
    ASSERT_TRUE(folder);
    const auto file = listed(folder, "x");
    ASSERT_TRUE(file);
    EXPECT_EQ(run(*file->deleteRequest(false)), std::nullopt);
    // Put after the listing: the folder's cache says it is empty.
    ASSERT_TRUE(server().putObject(bucket, "d/late.txt", "late"));
    ASSERT_TRUE(folder->children() && folder->children()->empty());
    ASSERT_TRUE(server().clearLog());
    observer->notices.clear();

    // Although d's cache is empty, the request lists d afresh, finds late.txt and refuses with
    // fileCreationError. Only GET requests are sent, and the stored keys are unchanged.
    const auto refused = run(*folder->deleteIfEmptyRequest(false));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), StorageError::Code::fileCreationError);
    EXPECT_EQ(observer->notices, (std::vector<std::string>{"change d", "change d"}));
    EXPECT_EQ(folder->state(), StorageItemState::normal);
    EXPECT_EQ(childNamed(*bucketItem, "d"), folder);
    for (const auto& record : server().requestLog())
        EXPECT_EQ(record.method, "GET") << record.path << "?" << record.query;
    EXPECT_EQ(storedKeys(*root, bucket),
              (std::vector<std::string>{"a/b.txt", "d/", "d/late.txt", "d2/k", "dx", "x.txt", "z.txt"}));

    // A failed listing deletes nothing either.
    ASSERT_NE(server().failNth("GET", "^/" + bucket + "/?$", 1, 500, "InternalError"), 0);
    const auto failed = run(*folder->deleteIfEmptyRequest(false));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code(), StorageError::Code::networkError);

    // Clears d's cache, lists d again to find late.txt and deletes it, leaving d empty on the
    // server too.
    folder->clearChildren();
    EXPECT_EQ(run(*listed(folder, "late.txt")->deleteRequest(false)), std::nullopt);
    const std::size_t index = indexOf(*bucketItem, "d");
    ASSERT_TRUE(server().clearLog());
    observer->notices.clear();
    // Now the fresh listing is empty, so the only non-GET request is one DELETE of the marker
    // "d/", and d leaves the bucket at its former index.
    const auto request = folder->deleteIfEmptyRequest(false);
    EXPECT_EQ(run(*request), std::nullopt);
    EXPECT_EQ(request->progress(), 100.0);
    EXPECT_EQ(observer->notices,
              (std::vector<std::string>{"change d", "remove " + bucket + " d " + std::to_string(index)}));
    std::vector<std::string> deletes;
    for (const auto& record : server().requestLog())
        if (record.method != "GET")
            deletes.push_back(record.method + " " + record.path + record.query);
    EXPECT_EQ(deletes, (std::vector<std::string>{"DELETE /" + bucket + "/d/"}));
    EXPECT_EQ(storedKeys(*root, bucket), (std::vector<std::string>{"a/b.txt", "d2/k", "dx", "x.txt", "z.txt"}));
}

TEST_F(AmazonS3TreeUpdatesTest, AFolderMoveRemovesTheSourceOnlyOnceNothingIsLeftInIt)
{
    // d holds a file and a subfolder s with its own file. e is listed before e/late.txt exists.
    ASSERT_TRUE(server().putObjects(bucket, {{"d/", ""}, {"d/x", "x"}, {"d/s/", ""}, {"d/s/y", "y"}, {"e/", ""},
                                             {"e/x", "x"}, {"to/", ""}}));
    bucketItem->clearChildren();
    const auto to = listed(bucketItem, "to");
    const auto stale = listed(bucketItem, "e");
    ASSERT_TRUE(to && stale);
    // Listed before a key arrived: the move copies what it saw and keeps the rest.
    ASSERT_TRUE(listed(stale, "x"));
    ASSERT_TRUE(server().putObject(bucket, "e/late.txt", "late"));

    for (const char* name : {"d", "e"}) {
        // Each pass moves one folder into to. d moves without error and none of its source keys
        // remain. e fails with fileCreationError: e/x is copied and removed, but e/ and
        // e/late.txt, which the listing never saw, are kept.
        const auto move = std::make_shared<SingleFolderStorageCopyRequest>(childNamed(*bucketItem, name), to,
                                                                           std::nullopt,
                                                                           std::weak_ptr<StorageCopyRequestDelegate>(),
                                                                           true, true, false);
        const auto error = run(*move);
        if (std::string(name) == "d") {
            EXPECT_EQ(error, std::nullopt) << error->description();
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), StorageError::Code::fileCreationError);
        }
    }
    EXPECT_EQ(storedKeys(*root, bucket),
              (std::vector<std::string>{"a/b.txt", "e/", "e/late.txt", "to/", "to/d/", "to/d/s/", "to/d/s/y",
                                        "to/d/x", "to/e/", "to/e/x", "x.txt", "z.txt"}));
}

TEST_F(AmazonS3TreeUpdatesTest, ItemsInsideAFolderBeingDeletedReportDeleting)
{
    const auto inside = listed(folderA, "b.txt");
    ASSERT_TRUE(inside);
    // Hold the folder delete at its first listing page.
    testsupport::S3Fault hold;
    hold.method = "GET";
    hold.pathPattern = "^/" + bucket + "/?$";
    hold.action = testsupport::S3Fault::Action::stall;
    ASSERT_NE(server().addFault(hold), 0);
    const auto request = folderA->deleteRequest(false);
    Outcome outcome;
    request->execute(outcome.recorder());
    // Waits until folder a enters deleting while its listing is stalled. The already listed b.txt
    // inside then reports deleting too and has no upload progress.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return folderA->state() == StorageItemState::deleting; }));
    EXPECT_EQ(inside->state(), StorageItemState::deleting);
    EXPECT_FALSE(inside->uploadProgress().has_value());
    // Cancelling during the held listing ends with canceled, and b.txt returns to normal.
    request->cancel();
    ASSERT_TRUE(outcome.wait());
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), StorageError::Code::canceled);
    EXPECT_EQ(inside->state(), StorageItemState::normal);
    ASSERT_TRUE(server().clearFaults());
}

TEST_F(AmazonS3TreeUpdatesTest, BucketsAreAppendedWhenCreatedAndLeaveWhenDeleted)
{
    const std::string name = S3TestServer::uniqueBucketName("tree");
    // end is the root's child count before creation and the index the new bucket is appended at;
    // root notices use "R" as the parent label.
    const std::size_t end = root->children()->size();
    EXPECT_EQ(run(*root->createFolderRequest(name, std::nullopt)), std::nullopt);
    EXPECT_EQ(observer->notices, (std::vector<std::string>{"add R " + name}));
    const auto created = s3storagetest::bucketItem(*root, name);
    ASSERT_TRUE(created);
    EXPECT_EQ(indexOf(*root, name), end);
    EXPECT_EQ(created->parent(), root);

    observer->notices.clear();
    // The bucket delete gives change then remove at index end, and the removed item stays in
    // deleting.
    EXPECT_EQ(run(*created->deleteRequest(true)), std::nullopt);
    EXPECT_EQ(observer->notices,
              (std::vector<std::string>{"change " + name, "remove R " + name + " " + std::to_string(end)}));
    EXPECT_EQ(s3storagetest::bucketItem(*root, name), nullptr);
    EXPECT_EQ(created->state(), StorageItemState::deleting);
}

TEST_F(AmazonS3TreeUpdatesTest, AReadPermissionIsKeptOnTheItem)
{
    const auto item = childNamed(*bucketItem, "x.txt");
    // The permission is empty until a get request has run.
    EXPECT_FALSE(item->permission());
    EXPECT_EQ(run(*item->getPermissionRequest()), std::nullopt);
    EXPECT_EQ(item->permission(), StoragePermission::private_);
    // Setting changes the object, not what the item knows.
    EXPECT_EQ(run(*item->setPermissionRequest(StoragePermission::public_)), std::nullopt);
    EXPECT_EQ(item->permission(), StoragePermission::private_);
    // The first GET of x.txt answers 500, so the failed get keeps private_. The next get succeeds
    // and picks up the public_ set earlier.
    ASSERT_NE(server().failNth("GET", keyPath("x.txt"), 1, 500, "InternalError"), 0);
    EXPECT_TRUE(run(*item->getPermissionRequest()));
    EXPECT_EQ(item->permission(), StoragePermission::private_);
    EXPECT_EQ(run(*item->getPermissionRequest()), std::nullopt);
    EXPECT_EQ(item->permission(), StoragePermission::public_);
}

TEST_F(AmazonS3TreeUpdatesTest, TheRootDownloadsByAPathThatStartsWithTheBucket)
{
    // The root accepts the path with or without a leading slash; its first segment names the
    // bucket.
    for (const std::string& path : {"/" + bucket + "/a/b.txt", bucket + "/a/b.txt"}) {
        SCOPED_TRACE(path);
        const auto sink = std::make_shared<MemoryWriteStream>();
        EXPECT_EQ(run(*root->downloadRequest(path, sink, "sink", false)), std::nullopt);
        EXPECT_EQ(textOf(*sink), "bee");
    }
    ASSERT_TRUE(server().clearLog());
    // An empty path, the root alone, an unknown bucket, or a bucket with no key gives invalidPath
    // with an empty native message. The empty log checked at the end shows none of these requests
    // reached the server.
    for (const std::string& path : {std::string("/"), std::string(), std::string("/no-such-bucket/a/b.txt"),
                                    "/" + bucket, bucket + "/"}) {
        SCOPED_TRACE(path);
        const auto error = run(*root->downloadRequest(path, std::make_shared<MemoryWriteStream>(), "sink", false));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), StorageError::Code::invalidPath);
        EXPECT_EQ(error->nativeMessage(), "");
    }
    // A folder's download with no path fails with networkError "invalid request", also without
    // sending anything.
    const auto error = run(*folderA->downloadRequest(std::nullopt, std::make_shared<MemoryWriteStream>(), "s", false));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), StorageError::Code::networkError);
    EXPECT_EQ(error->nativeMessage(), "invalid request");
    EXPECT_TRUE(server().requestLog().empty());
}

TEST_F(AmazonS3TreeUpdatesTest, FinishedTransfersWithNotifiesMakeOneHistoryRecordEach)
{
    const auto application = testsupport::RecordingApplication::install();
    const auto account = testsupport::makeAccountToken();
    // Every history record is expected to carry the account token set for root here.
    application->setAccount(root, account);
    const auto file = listed(folderA, "b.txt");
    ASSERT_TRUE(file);

    // These three successful transfers with notifies true (download of b.txt, upload of c.txt,
    // delete of b.txt) give the three expected records, in this order.
    EXPECT_EQ(run(*file->downloadRequest(std::nullopt, std::make_shared<MemoryWriteStream>(), "s", true)),
              std::nullopt);
    EXPECT_EQ(run(*folderA->uploadRequest(bytes("sea"), "memory", "c.txt", true)), std::nullopt);
    EXPECT_EQ(run(*file->deleteRequest(true)), std::nullopt);
    // None of these records anything: a failure, a folder, and notifies false.
    EXPECT_TRUE(run(*file->downloadRequest(std::nullopt, std::make_shared<MemoryWriteStream>(), "s", true)));
    EXPECT_EQ(run(*childNamed(*folderA, "c.txt")->downloadRequest(std::nullopt, std::make_shared<MemoryWriteStream>(),
                                                                  "s", false)),
              std::nullopt);
    EXPECT_EQ(run(*folderA->deleteRequest(true)), std::nullopt);

    struct Expected {
        VellumcrateNotify::Action action;
        std::string path;
        StringID text;
    };
    // Each record holds one notify with this action, the full path "/<bucket>/a/<name>", and
    // English and Japanese messages from the string table.
    const Expected expected[] = {
        {VellumcrateNotify::Action::download, "/" + bucket + "/a/b.txt", StringID::downloadNotificationMessage},
        {VellumcrateNotify::Action::put, "/" + bucket + "/a/c.txt", StringID::uploadNotificationMessage},
        {VellumcrateNotify::Action::delete_, "/" + bucket + "/a/b.txt", StringID::deleteNotificationMessage},
    };
    ASSERT_EQ(application->records.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const auto& record = application->records[i];
        EXPECT_EQ(record.account, account);
        ASSERT_EQ(record.notifies.size(), 1u);
        const VellumcrateNotify& notify = *record.notifies[0];
        EXPECT_TRUE(notify.valid);
        EXPECT_FALSE(notify.id);
        EXPECT_EQ(notify.room, "");
        EXPECT_EQ(notify.action, expected[i].action);
        EXPECT_EQ(notify.path, expected[i].path);
        EXPECT_EQ(notify.message.en, StringManager::shared().string(Language::en, expected[i].text));
        EXPECT_EQ(notify.message.ja, StringManager::shared().string(Language::ja, expected[i].text));
        EXPECT_FALSE(notify.meta);
        EXPECT_FALSE(notify.localPath);
        // The notify's date must fall within the last five minutes.
        EXPECT_LT(std::chrono::system_clock::now() - notify.date, std::chrono::minutes(5));
    }
}

TEST_F(AmazonS3TreeUpdatesTest, AnItemCutOffFromTheTreeRefusesEveryRequest)
{
    auto held = listed(folderA, "b.txt");
    ASSERT_TRUE(held);
    // A re-listing of the bucket drops folder a: the held file no longer reaches the root.
    bucketItem->clearChildren();
    observer->removedLists.clear();
    // Releasing the fixture's pointer lets the old folder a go, so held's parent reads null after
    // the re-listing.
    folderA.reset();
    ASSERT_TRUE(listed(bucketItem, "a"));
    ASSERT_EQ(held->parent(), nullptr);
    ASSERT_TRUE(server().clearLog());

    // Every request made by the cut-off item fails with fileOrFolderRemoved and an empty native
    // message.
    const std::vector<std::pair<const char*, std::shared_ptr<StorageRequest>>> refused = {
        {"delete", held->deleteRequest(false)},
        {"download", held->downloadRequest(std::nullopt, std::make_shared<MemoryWriteStream>(), "s", false)},
        {"get permission", held->getPermissionRequest()},
        {"set permission", held->setPermissionRequest(StoragePermission::public_)},
    };
    for (const auto& [label, request] : refused) {
        SCOPED_TRACE(label);
        const auto error = run(*request);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), StorageError::Code::fileOrFolderRemoved);
        EXPECT_EQ(error->nativeMessage(), "");
    }
    // Empty names are refused before anything is made or sent.
    for (const auto& request : {bucketItem->uploadRequest(bytes("x"), "memory", "", false),
                                bucketItem->createFolderRequest("", std::nullopt),
                                root->createFolderRequest("", std::nullopt)}) {
        const auto error = run(*request);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), StorageError::Code::invalidPath);
    }
    // The empty log shows that none of the seven refused requests sent anything.
    EXPECT_TRUE(server().requestLog().empty());

    // The bucket's own x.txt and the rest of the tree work as before.
    const auto sink = std::make_shared<MemoryWriteStream>();
    EXPECT_EQ(run(*childNamed(*bucketItem, "x.txt")->downloadRequest(std::nullopt, sink, "s", false)), std::nullopt);
    EXPECT_EQ(textOf(*sink), "ex");
    // A fresh listing of a reaches a new b.txt, and its permission get works.
    EXPECT_EQ(run(*listed(childNamed(*bucketItem, "a"), "b.txt")->getPermissionRequest()), std::nullopt);
}

TEST_F(AmazonS3TreeUpdatesTest, NewNamesThatAreNoSingleKeyNameAreRefusedBeforeAnythingIsSentOrShown)
{
    const auto inBucket = childNamed(*bucketItem, "x.txt");
    const auto inA = listed(folderA, "b.txt");
    ASSERT_TRUE(inBucket && inA);
    const auto keys = storedKeys(*root, bucket);
    ASSERT_EQ(keys, (std::vector<std::string>{"a/b.txt", "x.txt", "z.txt"}));
    const auto bucketChildren = bucketItem->children();
    const auto childrenOfA = folderA->children();
    ASSERT_TRUE(server().clearLog());
    observer->notices.clear();

    using Make = std::function<std::shared_ptr<StorageRequest>(const std::string& name)>;
    // Each factory takes the new name: creating folders and uploads add a child, while renames
    // change an existing item.
    const std::vector<std::pair<std::string, Make>> factories = {
        {"folder in the bucket", [&](const std::string& name) { return bucketItem->createFolderRequest(name, {}); }},
        {"folder in a", [&](const std::string& name) { return folderA->createFolderRequest(name, {}); }},
        {"upload into the bucket",
         [&](const std::string& name) { return bucketItem->uploadRequest(bytes("x"), "memory", name, false); }},
        {"upload into a",
         [&](const std::string& name) { return folderA->uploadRequest(bytes("x"), "memory", name, true); }},
        {"rename folder a", [&](const std::string& name) { return folderA->renameRequest(name); }},
        {"rename x.txt", [&](const std::string& name) { return inBucket->renameRequest(name); }},
        {"rename a/b.txt", [&](const std::string& name) { return inA->renameRequest(name); }},
    };
    for (const auto& [label, make] : factories) {
        // Empty names, names with a slash, "." and ".." are each refused with invalidPath: 7
        // factories times 4 names gives 28 refusals.
        for (const std::string name : {"", "p/q", ".", ".."}) {
            SCOPED_TRACE(label + " \"" + name + "\"");
            const auto error = run(*make(name));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), StorageError::Code::invalidPath);
            EXPECT_EQ(error->nativeMessage(), "");
        }
    }
    EXPECT_TRUE(server().requestLog().empty()) << "nothing was sent";
    EXPECT_TRUE(observer->notices.empty()) << "the tree was not touched";
    // The children lists compare equal to those taken before the refusals.
    EXPECT_EQ(bucketItem->children(), bucketChildren);
    EXPECT_EQ(folderA->children(), childrenOfA);
    for (const auto& item : {folderA, inBucket, inA})
        EXPECT_EQ(item->state(), StorageItemState::normal) << item->name();
    EXPECT_EQ(storedKeys(*root, bucket), keys);

    // Names that only contain dots are names like any other.
    EXPECT_EQ(run(*folderA->createFolderRequest("..x", {})), std::nullopt);
    EXPECT_EQ(run(*folderA->uploadRequest(bytes("d"), "memory", "...", false)), std::nullopt);
    // "..x" is stored as the marker "a/..x/", and "..." is stored as a plain object key.
    EXPECT_EQ(storedKeys(*root, bucket), (std::vector<std::string>{"a/...", "a/..x/", "a/b.txt", "x.txt", "z.txt"}));
}

TEST_F(AmazonS3TreeUpdatesTest, RequestsLetGoOfTheirItemsOnceDoneOrNeverRun)
{
    // The new item of an upload points at its request and the request's callbacks hold
    // the item: neither may keep the other alive.
    std::weak_ptr<StorageRequest> neverRun = bucketItem->uploadRequest(bytes("x"), "memory", "idle.txt", false);
    // A request that is built and dropped without running expires at once.
    EXPECT_TRUE(neverRun.expired());

    const auto file = childNamed(*bucketItem, "x.txt");
    std::vector<std::weak_ptr<StorageRequest>> finished;
    // One request of each kind is run to success.
    for (const auto& request :
         {bucketItem->uploadRequest(bytes("x"), "memory", "u.txt", false), file->getPermissionRequest(),
          file->downloadRequest(std::nullopt, std::make_shared<MemoryWriteStream>(), "s", false),
          folderA->enumChildrenRequest(), bucketItem->createFolderRequest("nf", std::nullopt),
          file->deleteRequest(false)}) {
        EXPECT_EQ(run(*request), std::nullopt);
        finished.push_back(request);
    }
    // Pumps for 100 ms so that work left after completion can release its references before expiry
    // is checked.
    testsupport::pumpFor(std::chrono::milliseconds(100));
    for (std::size_t i = 0; i < finished.size(); ++i)
        EXPECT_TRUE(finished[i].expired()) << "request " << i;
}

// Fixture with nothing added; the test builds its own root against the same server.
class AmazonS3BucketRegionTest : public S3StorageServerTest {};

TEST_F(AmazonS3BucketRegionTest, AnAmazonRootTakesTheRegionOfTheChosenRow)
{
    const testsupport::LoopbackAmazonHosts hosts;
    // amazon is a second root against the test server, and it must list buckets successfully
    // first.
    const auto amazon = serverRoot(server(), false);
    ASSERT_EQ(listBuckets(*amazon), std::nullopt);
    struct Case {
        const char* label;
        std::shared_ptr<AmazonS3StorageRootItem> root;
        int index;
        const char* constraint;
    };
    // On the Amazon root, row 9 must put the ap-northeast-1 constraint into the creation body. Row
    // 99 is outside the table and sends no constraint, and the compatible root sends none even for
    // row 9.
    const Case cases[] = {
        {"Amazon, row 9", amazon, 9, "ap-northeast-1"},
        {"Amazon, outside the table", amazon, 99, nullptr},
        {"compatible", root, 9, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(server().clearLog());
        const std::string name = S3TestServer::uniqueBucketName("region");
        // The list option's value is the chosen row index.
        const std::vector<FolderOption::Value> options = {{FolderOption::Parameter::Type::list, c.index}};
        EXPECT_EQ(run(*c.root->createFolderRequest(name, options)), std::nullopt);
        const auto sent = server().requestLog();
        ASSERT_FALSE(sent.empty());
        // The first logged request is taken as the bucket creation; a missing body counts as
        // empty.
        const std::string body = sent[0].bodyText.value_or("");
        if (c.constraint) {
            EXPECT_NE(body.find(std::string("<LocationConstraint>") + c.constraint + "</LocationConstraint>"),
                      std::string::npos)
                << body;
        } else {
            EXPECT_EQ(body.find("LocationConstraint"), std::string::npos) << body;
        }
    }
}

}  // namespace
