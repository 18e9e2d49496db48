// Folder listings into the S3 item tree, the listing request and clearing the cache,
// against the test S3 server (a fresh bucket per test).
#include <gtest/gtest.h>

#include "Bucketry/S3Bucket.h"
#include "platform/Dispatch.h"
#include "support/MemoryStreams.h"
#include "s3storage/S3StorageServerSupport.h"

namespace {

using namespace s3storagetest;

class AmazonS3ListingTest : public S3StorageServerTest {
protected:
    void SetUp() override
    {
        S3StorageServerTest::SetUp();
        ASSERT_TRUE(server().putObject(bucket, "a/x.txt", "x"));
        ASSERT_TRUE(server().putObject(bucket, "a/sub/y.txt", "y"));
        ASSERT_TRUE(server().putObject(bucket, "b/z.txt", "z"));
        folderA = listed(bucketItem, "a");
        folderB = listed(bucketItem, "b");
        ASSERT_TRUE(folderA && folderB);
        ASSERT_TRUE(server().clearLog());
    }

    // The listings of a folder the server received: GETs of the bucket with its prefix.
    int listingsOf(const std::string& prefix)
    {
        int count = 0;
        for (const auto& record : server().requestLog())
            count += record.method == "GET" && (record.path == "/" + bucket || record.path == "/" + bucket + "/") &&
                     record.query.find("prefix=" + prefix) != std::string::npos;
        return count;
    }
    // A fault rule for the listings of folder a only.
    testsupport::S3Fault listingFaultOfA(testsupport::S3Fault::Action action)
    {
        testsupport::S3Fault fault;
        fault.method = "GET";
        fault.pathPattern = "^/" + bucket + "/?$";
        fault.queryPattern = "prefix=a%2F";
        fault.action = action;
        return fault;
    }

    std::shared_ptr<AmazonS3StorageChildItem> folderA, folderB;
};

TEST_F(AmazonS3ListingTest, CallersOfOneFolderShareOneListing)
{
    testsupport::LogCapture log;
    std::vector<int> order;
    std::vector<std::shared_ptr<StorageRequest>> requests;
    for (int i = 0; i < 3; ++i) {
        requests.push_back(folderA->enumChildrenRequest());
        requests.back()->execute([&order, i](std::optional<StorageError> error) {
            EXPECT_EQ(error, std::nullopt);
            order.push_back(i);
        });
    }
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return order.size() == 3; }));
    testsupport::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(listingsOf("a%2F"), 1);
    EXPECT_EQ(countLines(log, "AmazonS3:request list /a/"), 1);
    EXPECT_EQ(countLines(log, "AmazonS3:response 2 files/folders"), 1);

    const auto children = folderA->children();
    ASSERT_TRUE(children);
    auto names = namesOf(*children);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sub", "x.txt"}));
    for (const auto& child : *children) {
        SCOPED_TRACE(child->name());
        const auto item = std::dynamic_pointer_cast<AmazonS3StorageChildItem>(child);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->parent(), folderA);
        EXPECT_EQ(item->root(), root);
        EXPECT_EQ(item->s3Bucket(), folderA->s3Bucket());
        EXPECT_FALSE(item->children().has_value());
        EXPECT_EQ(item->state(), StorageItemState::normal);
        EXPECT_EQ(item->isFolder(), item->name() == "sub");
    }
    EXPECT_EQ(childNamed(*folderA, "x.txt")->size(), 1u);
    EXPECT_TRUE(childNamed(*folderA, "x.txt")->date().has_value());

    // A listed folder answers from its cache, after the call returned, and sends nothing.
    ASSERT_TRUE(server().clearLog());
    EXPECT_EQ(run(*folderA->enumChildrenRequest()), std::nullopt);
    EXPECT_EQ(folderA->children(), children);
    EXPECT_EQ(listingsOf(""), 0);
}

TEST_F(AmazonS3ListingTest, AFailedListingAnswersEveryWaiterAndALaterCallListsAgain)
{
    ASSERT_NE(server().addFault(listingFaultOfA(testsupport::S3Fault::Action::error)), 0);
    Outcome first, second, relistFirst, relistSecond;
    std::vector<std::shared_ptr<StorageRequest>> relists;
    bool cacheAbsentWhenAnswered = false;
    const auto waiter = [&](Outcome& outcome, Outcome& relist) {
        return [&](std::optional<StorageError> error) {
            ++outcome.calls;
            outcome.error = std::move(error);
            cacheAbsentWhenAnswered = !folderA->children().has_value();
            // Listing again from the completion starts (or joins) a new listing.
            relists.push_back(folderA->enumChildrenRequest());
            relists.back()->execute(relist.recorder());
        };
    };
    const auto r1 = folderA->enumChildrenRequest();
    const auto r2 = folderA->enumChildrenRequest();
    r1->execute(waiter(first, relistFirst));
    r2->execute(waiter(second, relistSecond));
    ASSERT_TRUE(relistFirst.wait());
    ASSERT_TRUE(relistSecond.wait());
    testsupport::pumpFor(std::chrono::milliseconds(50));

    for (const Outcome* outcome : {&first, &second}) {
        EXPECT_EQ(outcome->calls, 1);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code(), StorageError::Code::networkError);
        EXPECT_TRUE(outcome->error->nativeMessage().starts_with("InternalError\n")) << outcome->error->nativeMessage();
    }
    EXPECT_TRUE(cacheAbsentWhenAnswered);
    EXPECT_EQ(relistFirst.calls, 1);
    EXPECT_EQ(relistSecond.calls, 1);
    EXPECT_EQ(relistFirst.error, std::nullopt);
    EXPECT_EQ(relistSecond.error, std::nullopt);
    EXPECT_EQ(listingsOf("a%2F"), 2);
    ASSERT_TRUE(folderA->children());
    EXPECT_EQ(folderA->children()->size(), 2u);
}

TEST_F(AmazonS3ListingTest, CancellingEitherListingRequestCancelsTheSharedListing)
{
    for (const int cancelled : {0, 1}) {
        SCOPED_TRACE(cancelled);
        const auto folder = cancelled == 0 ? folderA : folderB;
        testsupport::S3Fault stall = listingFaultOfA(testsupport::S3Fault::Action::stall);
        stall.queryPattern = "prefix=" + folder->name() + "%2F";
        ASSERT_NE(server().addFault(stall), 0);

        const std::shared_ptr<StorageRequest> requests[] = {folder->enumChildrenRequest(),
                                                            folder->enumChildrenRequest()};
        Outcome outcomes[2];
        requests[0]->execute(outcomes[0].recorder());
        requests[1]->execute(outcomes[1].recorder());
        EXPECT_EQ(requests[0]->progress(), 0.0);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return listingsOf(folder->name() + "%2F") == 1; }));
        EXPECT_EQ(requests[1]->progress(), 0.0);

        requests[cancelled]->cancel();
        ASSERT_TRUE(outcomes[0].wait());
        ASSERT_TRUE(outcomes[1].wait());
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(outcomes[i].calls, 1);
            ASSERT_TRUE(outcomes[i].error);
            EXPECT_EQ(outcomes[i].error->code(), StorageError::Code::canceled);
            EXPECT_EQ(requests[i]->progress(), 100.0);
        }
        EXPECT_FALSE(folder->children().has_value());
        // Cancelling after the completion changes nothing.
        requests[0]->cancel();
        testsupport::pumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(outcomes[0].calls, 1);
        ASSERT_TRUE(server().clearFaults());
    }
}

// Folder p listed two entries a page, its second page held until released.
class AmazonS3PagedListingTest : public AmazonS3ListingTest {
protected:
    void SetUp() override
    {
        AmazonS3ListingTest::SetUp();
        // Key order B, D, a, c/, e: the pages come in another order than the folder's.
        ASSERT_TRUE(server().putObjects(
            bucket, {{"p/B.txt", "b"}, {"p/D.txt", "dd"}, {"p/a.txt", "a"}, {"p/c/1", "c"}, {"p/e.txt", "e"}}));
        bucketItem->clearChildren();
        folder = listed(bucketItem, "p");
        ASSERT_TRUE(folder);
        observer = std::make_shared<RecordingDelegate>();
        root->addDelegate(observer);
        ASSERT_TRUE(server().setPageSize(2));
        testsupport::S3Fault fault = listingFaultOfA(testsupport::S3Fault::Action::stall);
        fault.queryPattern = "prefix=p%2F";
        fault.nth = 2;
        ASSERT_NE(server().addFault(fault), 0);
    }

    // Starts the listing and waits for its first page in the cache.
    void listFirstPage()
    {
        request = folder->enumChildrenRequest();
        request->execute(outcome.recorder());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return folder->children().has_value(); }));
        EXPECT_EQ(namesOf(*folder->children()), (std::vector<std::string>{"B.txt", "D.txt"}));
        EXPECT_EQ(observer->notices, std::vector<std::string>{"adds p 2"});
        // The second page's answer is held (its status is logged just before the hold).
        ASSERT_TRUE(testsupport::pumpUntil([&] {
            for (const auto& record : server().requestLog())
                if (record.method == "GET" && record.fault != 0 && record.status != 0)
                    return true;
            return false;
        }));
    }
    // Everything the main queue holds now has run.
    static void drainMainQueue()
    {
        bool drained = false;
        platform::DispatchQueue::main()->async([&drained] { drained = true; });
        ASSERT_TRUE(testsupport::pumpUntil([&] { return drained; }));
    }

    std::shared_ptr<AmazonS3StorageChildItem> folder;
    std::shared_ptr<RecordingDelegate> observer;
    std::shared_ptr<StorageRequest> request;
    Outcome outcome;
};

TEST_F(AmazonS3PagedListingTest, PagesJoinTheCacheInOrderAndTheEndKeepsTheirItems)
{
    listFirstPage();
    const auto shown = *folder->children();
    // A caller arriving now joins the listing: the cache is not its answer yet.
    Outcome joined;
    folder->enumChildrenRequest()->execute(joined.recorder());
    drainMainQueue();
    EXPECT_EQ(joined.calls, 0);
    EXPECT_EQ(outcome.calls, 0);

    ASSERT_TRUE(server().releaseStalls());
    ASSERT_TRUE(outcome.wait());
    ASSERT_TRUE(joined.wait());
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(joined.error, std::nullopt);
    // Exactly the one-shot listing, with the first page's objects kept.
    EXPECT_EQ(namesOf(*folder->children()), (std::vector<std::string>{"a.txt", "B.txt", "c", "D.txt", "e.txt"}));
    EXPECT_EQ(childNamed(*folder, "B.txt"), shown[0]);
    EXPECT_EQ(childNamed(*folder, "D.txt"), shown[1]);
    EXPECT_TRUE(childNamed(*folder, "c")->isFolder());
    std::size_t added = 0;
    for (const auto& notice : observer->notices) {
        ASSERT_TRUE(notice.starts_with("adds p ")) << notice;
        added += std::stoul(notice.substr(7));
    }
    EXPECT_EQ(added, 5u);
}

TEST_F(AmazonS3PagedListingTest, CountAndVisitAnswerWhatChildrenHoldsAsTheListingGrows)
{
    const auto expectSameAsChildren = [&] {
        const auto children = folder->children();
        ASSERT_TRUE(children);
        EXPECT_EQ(folder->childCount(), children->size());
        std::vector<const StorageItem*> visited;
        EXPECT_TRUE(folder->forEachChild([&](const StorageItem* child) { visited.push_back(child); }));
        ASSERT_EQ(visited.size(), children->size());
        for (std::size_t i = 0; i < visited.size(); ++i)
            EXPECT_EQ(visited[i], (*children)[i].get()) << i;
    };
    EXPECT_EQ(folder->childCount(), std::nullopt);
    EXPECT_FALSE(folder->forEachChild([](const StorageItem*) { ADD_FAILURE() << "a child of an unlisted folder"; }));

    listFirstPage();
    expectSameAsChildren();
    ASSERT_TRUE(server().releaseStalls());
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(folder->childCount(), 5u);
    expectSameAsChildren();
}

TEST_F(AmazonS3PagedListingTest, AListingThatFailsOrIsCanceledMidwayLeavesNoCache)
{
    struct Case {
        const char* label;
        bool cancels;
        StorageError::Code code;
    };
    for (const Case c : {Case{"failed", false, StorageError::Code::networkError},
                         Case{"canceled", true, StorageError::Code::canceled}}) {
        SCOPED_TRACE(c.label);
        folder->clearChildren();
        observer->notices.clear();
        outcome = Outcome();
        listFirstPage();
        if (c.cancels) {
            request->cancel();
        } else {
            // The held page breaks off.
            ASSERT_TRUE(server().clearFaults());
        }
        ASSERT_TRUE(outcome.wait());
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), c.code);
        EXPECT_FALSE(folder->children().has_value());
        EXPECT_EQ(observer->notices, (std::vector<std::string>{"adds p 2", "removeChildren p 2"}));

        // A later listing lists again, whole.
        ASSERT_TRUE(server().reset());
        EXPECT_EQ(run(*folder->enumChildrenRequest()), std::nullopt);
        EXPECT_EQ(folder->children()->size(), 5u);
        testsupport::S3Fault fault = listingFaultOfA(testsupport::S3Fault::Action::stall);
        fault.queryPattern = "prefix=p%2F";
        fault.nth = 2;
        ASSERT_TRUE(server().setPageSize(2));
        ASSERT_NE(server().addFault(fault), 0);
    }
}

TEST_F(AmazonS3PagedListingTest, AFileDeletedWhileTheListingRunsDoesNotComeBack)
{
    listFirstPage();
    const auto deleted = childNamed(*folder, "B.txt");
    EXPECT_EQ(run(*deleted->deleteRequest(false)), std::nullopt);
    EXPECT_EQ(namesOf(*folder->children()), std::vector<std::string>{"D.txt"});

    ASSERT_TRUE(server().releaseStalls());
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_EQ(namesOf(*folder->children()), (std::vector<std::string>{"a.txt", "c", "D.txt", "e.txt"}));
    EXPECT_EQ(std::count(observer->notices.begin(), observer->notices.end(), "remove p B.txt 0"), 1);
}

TEST_F(AmazonS3PagedListingTest, AnUploadStartedMidwayTakesItsNamesPlaceWhenTheListingEnds)
{
    listFirstPage();
    const auto listed = childNamed(*folder, "B.txt");
    // The upload's body is never read: it runs until the faults are cleared.
    ASSERT_NE(server().stallRequest("PUT", "^/" + bucket + "/p/B\\.txt$"), 0);
    Outcome upload;
    folder->uploadRequest(std::make_shared<testsupport::MemoryReadStream>(StorageBytes(3, 'n')), "memory", "B.txt", false)
        ->execute(upload.recorder());
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        for (const auto& record : server().requestLog())
            if (record.method == "PUT")
                return true;
        return false;
    }));
    EXPECT_EQ(childNamed(*folder, "B.txt"), listed) << "the page stays as listed until the end";

    ASSERT_TRUE(server().releaseStalls());
    ASSERT_TRUE(outcome.wait());
    const auto uploading = childNamed(*folder, "B.txt");
    EXPECT_NE(uploading, listed);
    EXPECT_EQ(uploading->state(), StorageItemState::uploading);
    EXPECT_EQ(namesOf(*folder->children()), (std::vector<std::string>{"a.txt", "B.txt", "c", "D.txt", "e.txt"}));
    EXPECT_EQ(std::count(observer->notices.begin(), observer->notices.end(), "replace p B.txt B.txt"), 1);

    // The upload fails: the listed item comes back in its place.
    ASSERT_TRUE(server().clearFaults());
    ASSERT_TRUE(upload.wait());
    EXPECT_TRUE(upload.error);
    EXPECT_EQ(childNamed(*folder, "B.txt"), listed);
    EXPECT_EQ(std::count(observer->notices.begin(), observer->notices.end(), "replace p B.txt B.txt"), 2);
}

TEST_F(AmazonS3ListingTest, ClearingTellsEveryRegistrationWithTheOldList)
{
    const auto twice = std::make_shared<RecordingDelegate>();
    const auto once = std::make_shared<RecordingDelegate>();
    folderA->addDelegate(twice);
    bucketItem->addDelegate(once);
    root->addDelegate(twice);

    // Never listed: nothing to clear, nothing told.
    folderA->clearChildren();
    EXPECT_TRUE(twice->notices.empty());

    ASSERT_EQ(run(*folderA->enumChildrenRequest()), std::nullopt);
    const std::string pageOfA = "adds a 2";
    EXPECT_EQ(once->notices, (std::vector<std::string>{pageOfA})) << "a listing tells its one page";
    const auto listed = folderA->children();
    ASSERT_EQ(once->addedNames.size(), 1u);
    EXPECT_EQ(once->addedNames[0], namesOf(*listed));
    folderA->clearChildren();
    EXPECT_FALSE(folderA->children().has_value());
    const std::string noticeOfA = "removeChildren a 2";
    // Registered twice, through two items of the tree: still one entry.
    EXPECT_EQ(twice->notices, (std::vector<std::string>{pageOfA, noticeOfA}));
    EXPECT_EQ(once->notices, (std::vector<std::string>{pageOfA, noticeOfA}));
    ASSERT_EQ(once->removedLists.size(), 1u);
    EXPECT_EQ(once->removedLists[0], *listed);

    // Removing takes the entry away; one never added changes nothing.
    RecordingDelegate stranger;
    root->removeDelegate(&stranger);
    folderB->removeDelegate(twice.get());
    twice->notices.clear();
    once->notices.clear();
    ASSERT_EQ(run(*folderA->enumChildrenRequest()), std::nullopt);
    folderA->clearChildren();
    EXPECT_TRUE(twice->notices.empty());
    EXPECT_EQ(once->notices, (std::vector<std::string>{pageOfA, noticeOfA}));
}

TEST_F(AmazonS3ListingTest, ClearingTheRootClearsEachListedBucketThenTheRoot)
{
    const auto observer = std::make_shared<RecordingDelegate>();
    root->addDelegate(observer);
    const auto buckets = root->children();
    ASSERT_TRUE(buckets);
    root->clearChildren();
    EXPECT_EQ(observer->notices,
              (std::vector<std::string>{"removeChildren " + bucket + " 2",
                                        "removeChildren R " + std::to_string(buckets->size())}));
    EXPECT_EQ(root->children(), buckets);
    EXPECT_FALSE(bucketItem->children().has_value());

    // The root's listing request answers from the bucket list: success, later, nothing sent.
    ASSERT_TRUE(server().clearLog());
    const auto request = root->enumChildrenRequest();
    EXPECT_EQ(request->progress(), 0.0);
    EXPECT_EQ(run(*request), std::nullopt);
    EXPECT_EQ(request->progress(), 100.0);
    EXPECT_EQ(root->children(), buckets);
    EXPECT_TRUE(server().requestLog().empty());
}

}  // namespace
