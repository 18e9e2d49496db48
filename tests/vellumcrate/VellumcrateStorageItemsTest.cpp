// The service's storage items over the strict test S3 server, with the fake service
// taking the activity posts.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/LogCapture.h"
#include "support/MemoryStreams.h"
#include "support/S3TestServer.h"
#include "support/StorageTestSupport.h"
#include "vellumcrate/VellumcrateStorageBucketItem.h"
#include "vellumcrate/VellumcrateStorageChildItem.h"
#include "vellumcrate/VellumcrateStorageRootItem.h"
#include "VellumcrateTestSupport.h"

using nlohmann::json;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using testsupport::S3TestServer;
using Bucket = VellumcrateRequest::User::Bucket;
using namespace std::chrono_literals;

namespace {

// The authorization token of every test user; the download test checks that the service post
// carries exactly this as its Authorization header.
constexpr const char* TOKEN = "TOKEN-secret-1";

// All a root reads of its account.
struct TestAccount {
    // A fixed id; the root test expects both the root's name and its log tag to come from it.
    std::string id() const { return "acct-1"; }
};

// Collects each child's name, or its display name when display is true, keeping the children's
// order so tests can compare listing order directly.
std::vector<std::string> names(const StorageItem::Children& children, bool display = false)
{
    std::vector<std::string> result;
    for (const auto& child : children)
        result.push_back(display ? child->displayName() : child->name());
    return result;
}

// Searches only children already loaded (an unlisted folder counts as empty) and returns the first
// name match cast to the S3 child type, or nullptr when none matches or the cast fails.
std::shared_ptr<AmazonS3StorageChildItem> childNamed(const StorageItem& folder, const std::string& name)
{
    for (const auto& child : folder.children().value_or(StorageItem::Children{}))
        if (child->name() == name)
            return std::dynamic_pointer_cast<AmazonS3StorageChildItem>(child);
    return nullptr;
}

// Adds an S3 test server to the fake service: the server lives for the whole suite, and each test
// starts from a reset server, a fake holding one sample user and a fresh recording application.
// Suite setup starts the base first, and teardown stops the base last.
class VellumcrateStorageItemsTest : public vctest::FakeServiceTest {
protected:
    static void SetUpTestSuite()
    {
        FakeServiceTest::SetUpTestSuite();
        s_server = std::make_unique<S3TestServer>();
        // SetUp checks again that the server is running, so a failed start fails each test instead
        // of letting it talk to nothing.
        ASSERT_TRUE(s_server->start()) << "the test S3 server did not start";
    }
    static void TearDownTestSuite()
    {
        // The server is stopped before the base tears down the fake service.
        s_server.reset();
        FakeServiceTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(s_server && s_server->isRunning());
        ASSERT_TRUE(s_server->reset());
        ASSERT_TRUE(fake().setUsers({{{"id", "taro@example.com"}, {"pw", "pw"}, {"user", vctest::sampleUser("1")}}}));
        // A new recording application per test, so application->records holds only what this
        // test's roots recorded.
        application = testsupport::RecordingApplication::install();
    }

    static S3TestServer& server() { return *s_server; }

    // A fresh S3 bucket named after the stem.
    std::string makeBucket(const std::string& stem)
    {
        const std::string name = S3TestServer::uniqueBucketName(stem);
        EXPECT_TRUE(server().createBucket(name));
        return name;
    }

    // Credentials and endpoint point at the test server over plain http on localhost; the root
    // test relies on that when it expects no connection capabilities.
    VellumcrateRequest::User user(std::vector<Bucket> buckets) const
    {
        VellumcrateRequest::User record;
        record.authorization_token = TOKEN;
        record.aws_access_key_id = S3TestServer::accessKeyId();
        record.aws_secret_access_key = S3TestServer::secretAccessKey();
        record.aws_endpoint = "http://localhost:" + std::to_string(server().port());
        record.bucket = std::move(buckets);
        return record;
    }

    // A listed root; the account recorded as the root's for the local history.
    std::shared_ptr<VellumcrateStorageRootItem> listedRoot(std::vector<Bucket> buckets, bool forInternal = false)
    {
        // The root tests show that internal roots also list invisible buckets, and the upload test
        // shows that they post no activities.
        auto root = VellumcrateStorageRootItem::make(user(std::move(buckets)), account, forInternal);
        application->setAccount(root, accountToken);
        // Starts as an error so that a completion that never arrives fails the check with "not
        // answered" instead of passing as success.
        std::optional<StorageError> error{StorageError(StorageError::Code::canceled, "not answered")};
        bool answered = false;
        root->requestBucketList([&](std::optional<StorageError> e) {
            error = std::move(e);
            answered = true;
        });
        // Pumps the main loop for up to 30 seconds, because the completion is expected to come
        // through the loop rather than inside requestBucketList.
        EXPECT_TRUE(pumpUntil([&] { return answered; }, 30s));
        EXPECT_EQ(error, std::nullopt);
        return root;
    }

    // Runs the request to its end with the shared helper, reports a broken completion contract
    // with the helper's summary, and returns only the error.
    static std::optional<StorageError> run(const std::shared_ptr<StorageRequest>& request)
    {
        const auto outcome = testsupport::runRequest(request);
        EXPECT_TRUE(outcome.keptContract()) << outcome.summary();
        return outcome.error;
    }

    // The child after listing the folder.
    static std::shared_ptr<AmazonS3StorageChildItem> listed(const std::shared_ptr<StorageItem>& folder,
                                                            const std::string& name)
    {
        // The folder is listed first because childNamed sees only loaded children; without the
        // listing the lookup returns nullptr.
        EXPECT_EQ(run(folder->enumChildrenRequest()), std::nullopt);
        return childNamed(*folder, name);
    }

    static std::optional<StorageError> download(const std::shared_ptr<StorageItem>& item, bool notifies)
    {
        // Downloads into memory under the item's own name, with the first argument left empty;
        // notifies decides whether a successful download asks for an activity post.
        return run(item->downloadRequest(std::nullopt, std::make_shared<testsupport::MemoryWriteStream>(),
                                         item->name(), notifies));
    }

    // Waits a moment for posts that may still be on their way.
    std::vector<json> activitiesAfterAWhile()
    {
        // A fixed 300 ms pump lets late posts land, so a count that must not grow can be checked;
        // waiting for a condition could not show that nothing more arrives.
        pumpFor(300ms);
        return fake().activities();
    }

    std::shared_ptr<TestAccount> account = std::make_shared<TestAccount>();
    std::shared_ptr<Account> accountToken = testsupport::makeAccountToken();
    std::shared_ptr<testsupport::RecordingApplication> application;

private:
    // One server for the whole suite; it is static so the static suite hooks can reach it.
    static inline std::unique_ptr<S3TestServer> s_server;
};

}  // namespace

TEST_F(VellumcrateStorageItemsTest, TheRootShowsTheRecordsBucketsInListingOrder)
{
    const std::string dbl = makeBucket("dbl"), docs = makeBucket("docs"), dup = makeBucket("dup"),
                      hidden = makeBucket("hidden"), music = makeBucket("music"), photos = makeBucket("photos"),
                      plain = makeBucket("plain"), upper = makeBucket("upper");
    // The same mount point in capitals; its record is missing from the expected children below, so
    // case matters when mount points are matched to buckets.
    std::string upperMount = "/" + upper;
    for (char& c : upperMount)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Each record gives mount point, display name, notification id, room, type and visible, in
    // that order.
    const std::vector<Bucket> records{
        {"/" + photos, "Photos", 3, "room-photos", "personal", true},
        {"/" + docs, "Documents", 3, "room-docs", "personal", true},
        {"/" + hidden, "Hidden", 3, "room-hidden", "personal", false},
        {plain, "Plain", 3, "room-plain", "personal", true},
        {"//" + dbl, "Double", 3, "room-dbl", "personal", true},
        {upperMount, "Upper", 3, "room-upper", "personal", true},
        {"/" + dup, "First", 3, "room-first", "personal", true},
        {"/" + dup, "Second", 3, "room-second", "personal", true},
    };
    (void)music;  // listed by the server, named by no record

    testsupport::LogCapture log;
    const auto root = listedRoot(records);
    const auto children = root->children().value_or(StorageItem::Children{});
    // Only visible records whose mount point is "/" plus an existing bucket, or a bare bucket name
    // as for plain, show up; "//" and the upper-case mount point match nothing, and dup appears
    // once. Children follow the server's listing order, not the records' order.
    EXPECT_EQ(names(children), (std::vector<std::string>{docs, dup, photos, plain}));
    // Of the two records for dup, the later one ("Second") gives the display name; "Hidden" is
    // missing because its record is not visible.
    EXPECT_EQ(names(children, true), (std::vector<std::string>{"Documents", "Second", "Photos", "Plain"}));
    for (const auto& child : children)
        EXPECT_TRUE(std::dynamic_pointer_cast<VellumcrateStorageBucketItem>(child)) << child->name();

    // An internal root also shows the bucket whose record is not visible.
    const auto internal = listedRoot(records, true);
    EXPECT_EQ(names(internal->children().value_or(StorageItem::Children{})),
              (std::vector<std::string>{docs, dup, hidden, photos, plain}));

    EXPECT_EQ(root->name(), "acct-1");
    EXPECT_FALSE(root->canCreateFolder());
    EXPECT_FALSE(root->canDelete());
    EXPECT_FALSE(root->canRename());
    // The folder option is the bucket-creation options table, called with true, indexed by the
    // effective language.
    EXPECT_EQ(root->folderOption(),
              AmazonS3StorageRootItem::bucketCreationOptions(true).at(SystemInfos::effectiveLanguage()));
    // An http endpoint: of the remaining options only the secure connection, which it is not.
    EXPECT_TRUE(root->folderCapabilities().isEmpty());
    EXPECT_TRUE(root->fileCapabilities().isEmpty());
    // The root's log lines carry the account id, tagged as "vellumcrate:acct-1".
    EXPECT_NE(log.raw().find(" vellumcrate:acct-1 "), std::string::npos);
}

TEST_F(VellumcrateStorageItemsTest, BucketsTakeFoldersButNoDeleteAndEveryDepthIsVellumcrate)
{
    const std::string docs = makeBucket("docs");
    // One object three levels deep, so listing down to it gives two folder levels and then the
    // file.
    ASSERT_TRUE(server().putObject(docs, "a/b/c.txt", "hello"));
    const auto root = listedRoot({{"/" + docs, "Documents", 3, "room-docs", "personal", true}});
    const auto bucketItem = std::dynamic_pointer_cast<VellumcrateStorageBucketItem>(childNamed(*root, docs));
    ASSERT_TRUE(bucketItem);
    EXPECT_FALSE(bucketItem->canDelete());
    EXPECT_FALSE(bucketItem->canRename());
    EXPECT_TRUE(bucketItem->canCreateFolder());
    // Buckets and the root log under "vellumcrate", while the file further down logs under
    // "AmazonS3".
    EXPECT_EQ(bucketItem->logTitle(), "vellumcrate");
    EXPECT_EQ(root->logTitle(), "vellumcrate");

    testsupport::LogCapture log;
    // Each level is listed before descending, and every depth comes back as a
    // VellumcrateStorageChildItem.
    const auto a = listed(bucketItem, "a");
    ASSERT_TRUE(std::dynamic_pointer_cast<VellumcrateStorageChildItem>(a));
    const auto b = listed(a, "b");
    ASSERT_TRUE(std::dynamic_pointer_cast<VellumcrateStorageChildItem>(b));
    const auto c = listed(b, "c.txt");
    ASSERT_TRUE(std::dynamic_pointer_cast<VellumcrateStorageChildItem>(c));
    EXPECT_EQ(c->logTitle(), "AmazonS3");
    const auto lines = log.lines();
    // rfind with position 0 is a starts-with test; the bucket listing and the deeper folder
    // listings must each have written at least one line.
    int bucketLines = 0, folderLines = 0;
    for (const auto& line : lines) {
        bucketLines += line.text.rfind("vellumcrate:", 0) == 0;
        folderLines += line.text.rfind("AmazonS3:", 0) == 0;
    }
    EXPECT_GT(bucketLines, 0);
    EXPECT_GT(folderLines, 0);
}

TEST_F(VellumcrateStorageItemsTest, ANotifiedDownloadPostsOneActivity)
{
    const std::string photos = makeBucket("photos"), plain = makeBucket("plain");
    ASSERT_TRUE(server().putObject(photos, "docs/b.txt", "hello"));
    ASSERT_TRUE(server().putObject(plain, "x.txt", "x"));
    // Two records share the photos mount point; the plain record has no leading "/".
    const std::vector<Bucket> records{
        {"/" + photos, "Photos", 3, "room-first", "personal", true},
        {"/" + photos, "Photos 2", 3, "room-second", "personal", true},
        {plain, "Plain", 3, "room-plain", "personal", true},
    };
    const auto root = listedRoot(records);
    const auto bucketItem = childNamed(*root, photos);
    ASSERT_TRUE(bucketItem);
    // The display name comes from the later record, while the post expected below names
    // room-first, the earlier record's room.
    EXPECT_EQ(bucketItem->displayName(), "Photos 2");
    const auto docs = listed(bucketItem, "docs");
    const auto file = listed(docs, "b.txt");
    ASSERT_TRUE(file);

    // The fake's log is cleared so its request log and activities hold only what this download
    // causes.
    ASSERT_TRUE(fake().clearLog());
    EXPECT_EQ(download(file, true), std::nullopt);
    // Waits for the first post; activitiesAfterAWhile then shows that no second one follows.
    ASSERT_TRUE(pumpUntil([&] { return !fake().activities().empty(); }));
    const auto& strings = StringManager::shared();
    // The key is the mount point followed by the object path, and the message is given in both ja
    // and en from the string table.
    const std::vector<json> expected{{{"room", "room-first"},
                                      {"act", "download"},
                                      {"key", "/" + photos + "/docs/b.txt"},
                                      {"value_jp", strings.string(Language::ja, StringID::downloadNotificationMessage)},
                                      {"value_en", strings.string(Language::en, StringID::downloadNotificationMessage)}}};
    EXPECT_EQ(activitiesAfterAWhile(), expected);
    const auto requests = fake().requestLog();
    ASSERT_EQ(requests.size(), 1u);
    // The key travels URL-encoded in the query, with each "/" written as %2F.
    EXPECT_NE(requests[0].query.find("key=%2F" + photos + "%2Fdocs%2Fb.txt"), std::string::npos) << requests[0].query;
    EXPECT_EQ(requests[0].header("Authorization"), TOKEN);

    // Without the flag, for a folder, after a failure, and from a bucket whose mount
    // point lacks its "/": nothing more.
    EXPECT_EQ(download(file, false), std::nullopt);
    // Direct calls, one for a folder with no error and one for a file with a network error;
    // neither may post.
    root->putNotify(docs, std::nullopt);
    root->putNotify(file, StorageError(StorageError::Code::networkError, "x"));
    // The next GET of that object answers 500 InternalError, so the next notified download fails
    // and must not post.
    ASSERT_GT(server().failNth("GET", "^/" + photos + "/docs/b\\.txt$", 1, 500, "InternalError"), 0);
    EXPECT_TRUE(download(file, true).has_value());
    // A bucket whose mount point lacks the leading "/"; its notified download succeeds but posts
    // nothing.
    const auto plainFile = listed(childNamed(*root, plain), "x.txt");
    ASSERT_TRUE(plainFile);
    EXPECT_EQ(download(plainFile, true), std::nullopt);
    // After all of the above, only the first post is there.
    EXPECT_EQ(activitiesAfterAWhile().size(), 1u);
    EXPECT_TRUE(application->records.empty());
}

TEST_F(VellumcrateStorageItemsTest, UploadsDeletesAndInternalRootsPostNothing)
{
    const std::string photos = makeBucket("photos");
    ASSERT_TRUE(server().putObject(photos, "a.txt", "a"));
    const std::vector<Bucket> records{{"/" + photos, "Photos", 3, "room-photos", "personal", true}};

    const auto internal = listedRoot(records, true);
    const auto internalFile = listed(childNamed(*internal, photos), "a.txt");
    ASSERT_TRUE(internalFile);
    // A notified download under an internal root.
    EXPECT_EQ(download(internalFile, true), std::nullopt);

    const auto root = listedRoot(records);
    const auto bucketItem = childNamed(*root, photos);
    // Uploads ten pattern bytes with notify set to true.
    const auto upload = bucketItem->uploadRequest(
        std::make_shared<testsupport::MemoryReadStream>(testsupport::patternBytes(10)), "n.txt", "n.txt", true);
    EXPECT_EQ(run(upload), std::nullopt);
    const auto file = listed(bucketItem, "a.txt");
    ASSERT_TRUE(file);
    // Deletes the file with notify set to true.
    EXPECT_EQ(run(file->deleteRequest(true)), std::nullopt);

    // None of the internal download, the upload or the delete posted an activity.
    EXPECT_TRUE(activitiesAfterAWhile().empty());
    EXPECT_TRUE(application->records.empty());
}

TEST_F(VellumcrateStorageItemsTest, WithTheAccountGoneThePostStillGoesOut)
{
    const std::string photos = makeBucket("photos");
    ASSERT_TRUE(server().putObject(photos, "a.txt", "a"));
    const auto root = listedRoot({{"/" + photos, "Photos", 3, "room-photos", "personal", true}});
    const auto file = listed(childNamed(*root, photos), "a.txt");
    ASSERT_TRUE(file);
    // Releases the fixture's reference to the account; the notified download after it must still
    // post.
    account.reset();

    testsupport::LogCapture log;
    EXPECT_EQ(download(file, true), std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return fake().activities().size() == 1; }));
    pumpFor(100ms);
    // The post is logged at level "i" with the API tag, the act and the room.
    EXPECT_NE(log.raw().find(" i vellumcrate-api: put notify download room-photos\n"), std::string::npos);
}

TEST_F(VellumcrateStorageItemsTest, ABucketAskedDirectlyForItsDeleteOrTheRootForABucketRefusesWithoutARequest)
{
    const std::string docs = makeBucket("docs");
    // Two objects, one inside a folder, so the listings at the end can show that the bucket kept
    // its contents.
    ASSERT_TRUE(server().putObjects(docs, {{"a/b.txt", "bee"}, {"keep.txt", "kept"}}));
    const auto root = listedRoot({{"/" + docs, "Documents", 3, "room-docs", "personal", true}});
    const auto bucketItem = childNamed(*root, docs);
    ASSERT_TRUE(bucketItem);
    // Both logs are cleared, so the checks after the loop show that no refused request reached the
    // storage or the service.
    ASSERT_TRUE(server().clearLog());
    ASSERT_TRUE(fake().clearLog());

    // Each request, to delete a bucket or to create one at the root, with or without notify or
    // options, must be refused.
    const std::vector<std::pair<const char*, std::shared_ptr<StorageRequest>>> refused = {
        {"delete the bucket", bucketItem->deleteRequest(false)},
        {"delete the bucket, notifying", bucketItem->deleteRequest(true)},
        {"create a bucket", root->createFolderRequest(S3TestServer::uniqueBucketName("new"), std::nullopt)},
        {"create a bucket with options", root->createFolderRequest(S3TestServer::uniqueBucketName("new"),
                                                                  std::vector<FolderOption::Value>(1))},
    };
    for (const auto& [label, request] : refused) {
        SCOPED_TRACE(label);
        const auto error = run(request);
        ASSERT_TRUE(error);
        // A refusal is reported as networkError with the native message "invalid request".
        EXPECT_EQ(error->code(), StorageError::Code::networkError);
        EXPECT_EQ(error->nativeMessage(), "invalid request");
    }
    EXPECT_TRUE(server().requestLog().empty()) << "nothing reached the storage";
    EXPECT_TRUE(fake().requestLog().empty()) << "nothing reached the service";
    // The root still lists exactly docs, so nothing was added or removed.
    EXPECT_EQ(names(root->children().value_or(StorageItem::Children{})), std::vector<std::string>{docs});
    EXPECT_EQ(bucketItem->state(), StorageItemState::normal);
    EXPECT_TRUE(listed(bucketItem, "keep.txt")) << "the bucket keeps what it holds";
    EXPECT_TRUE(listed(bucketItem, "a"));
}
