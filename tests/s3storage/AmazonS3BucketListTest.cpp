// The root's bucket list against a test S3 server of its own (the list shows every
// bucket on the server).
#include <gtest/gtest.h>

#include "Bucketry/S3Bucket.h"
#include "s3storage/S3StorageServerSupport.h"
#include "support/LoopbackAmazonHosts.h"

namespace {

using namespace s3storagetest;

// Each test starts its own server, so buckets and injected failures do not carry over.
class AmazonS3BucketListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    S3TestServer server;
};

TEST_F(AmazonS3BucketListTest, AnAccountWithoutBucketsGetsAnEmptyList)
{
    const auto root = serverRoot(server);
    testsupport::LogCapture log;
    // listBuckets gives nullopt on success and the error otherwise.
    EXPECT_EQ(listBuckets(*root), std::nullopt);
    // An account without buckets yields an empty list, not a missing one.
    ASSERT_TRUE(root->children().has_value());
    EXPECT_TRUE(root->children()->empty());
    const auto lines = logTexts(log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AmazonS3:request bucket list..."), lines.end());
    // The "R bucket list" line ends in a space before an empty result.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AmazonS3:R bucket list "), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "AmazonS3:response bucket list []."), lines.end());
}

TEST_F(AmazonS3BucketListTest, AmazonBucketsComeInTheServersOrderWithTheirRegions)
{
    // Held for the whole test.
    const testsupport::LoopbackAmazonHosts hosts;
    ASSERT_TRUE(server.createBucket("bk1"));
    ASSERT_TRUE(server.createBucket("bk2"));
    ASSERT_TRUE(server.setBucketRegion("bk2", "eu-west-1"));
    const auto root = serverRoot(server, false);
    testsupport::LogCapture log;
    EXPECT_EQ(listBuckets(*root), std::nullopt);
    // Each bucket is logged as name:region; bk1 has no region set and appears as us-east-1.
    EXPECT_EQ(countLines(log, "AmazonS3:response bucket list [\"bk1:us-east-1\", \"bk2:eu-west-1\"]."), 1);

    const auto children = root->children();
    ASSERT_TRUE(children);
    EXPECT_EQ(namesOf(*children), (std::vector<std::string>{"bk1", "bk2"}));
    const char* regions[] = {"us-east-1", "eu-west-1"};
    for (std::size_t i = 0; i < children->size(); ++i) {
        SCOPED_TRACE(i);
        const auto bucket = std::dynamic_pointer_cast<AmazonS3StorageBucketItem>((*children)[i]);
        ASSERT_TRUE(bucket);
        EXPECT_EQ(bucket->parent(), root);
        EXPECT_EQ(bucket->root(), root);
        EXPECT_TRUE(bucket->isFolder());
        // Buckets are folders that carry no size and no date.
        EXPECT_FALSE(bucket->size());
        EXPECT_FALSE(bucket->date());
        EXPECT_EQ(bucket->s3Bucket()->regionName(), regions[i]);
    }
}

TEST_F(AmazonS3BucketListTest, RejectedCredentialsFailTheLogin)
{
    struct Case {
        const char* label;
        std::string accessKeyID;
        std::string secretAccessKey;
        const char* code;
    };
    // The native message starts with the server's error code followed by a newline.
    const Case cases[] = {
        {"wrong secret", S3TestServer::accessKeyId(), "not-the-secret", "SignatureDoesNotMatch\n"},
        {"unknown key", "NOSUCHKEY", S3TestServer::secretAccessKey(), "InvalidAccessKeyId\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // serverRoot takes the secret before the key ID.
        const auto root = serverRoot(server, true, c.secretAccessKey, c.accessKeyID);
        testsupport::LogCapture log;
        const auto error = listBuckets(*root);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), StorageError::Code::loginFailed);
        EXPECT_TRUE(error->nativeMessage().starts_with(c.code)) << error->nativeMessage();
        // A failed login leaves the children unset, not empty.
        EXPECT_FALSE(root->children().has_value());
        const auto lines = logTexts(log);
        const auto failed = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("AmazonS3:request bucket list failed(") && line.ends_with(").");
        });
        EXPECT_NE(failed, lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "AmazonS3:R bucket list  -> failed:" + logged(error->description())),
                  lines.end());
    }
}

TEST_F(AmazonS3BucketListTest, AFailedListKeepsTheOldItemsAndAGoodOneMakesNewOnes)
{
    ASSERT_TRUE(server.createBucket("bk1"));
    ASSERT_TRUE(server.putObject("bk1", "a.txt", "a"));
    const auto root = serverRoot(server);
    auto observer = std::make_shared<RecordingDelegate>();
    root->addDelegate(observer);

    ASSERT_EQ(listBuckets(*root), std::nullopt);
    const auto first = root->children();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1u);
    // Lists bk1 so the first bucket item holds children before the lists that follow.
    ASSERT_EQ(run(*(*first)[0]->enumChildrenRequest()), std::nullopt);
    ASSERT_TRUE((*first)[0]->children());

    // Only the next GET on "/" fails, with status 500 and code InternalError, which maps to
    // networkError and not loginFailed.
    ASSERT_NE(server.failNth("GET", "^/$", 1, 500, "InternalError"), 0);
    const auto error = listBuckets(*root);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), StorageError::Code::networkError);
    EXPECT_TRUE(error->nativeMessage().starts_with("InternalError\n")) << error->nativeMessage();
    // The failed list leaves the very same children list in place.
    EXPECT_EQ(root->children(), first);

    ASSERT_EQ(listBuckets(*root), std::nullopt);
    const auto second = root->children();
    ASSERT_TRUE(second);
    ASSERT_EQ(second->size(), 1u);
    // A good list makes new bucket items, which start without the old item's listing.
    EXPECT_NE((*second)[0], (*first)[0]);
    EXPECT_EQ((*second)[0]->name(), "bk1");
    EXPECT_FALSE((*second)[0]->children().has_value());
    // A bucket list tells the observers nothing; a listing tells its page.
    EXPECT_EQ(observer->notices, std::vector<std::string>{"adds bk1 1"});
}

}  // namespace
