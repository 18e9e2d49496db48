// The service object against the test S3 server: the bucket list with region
// discovery, and bucket creation.
#include <gtest/gtest.h>

#include "Bucketry/S3.h"
#include "S3MainCompletion.h"

using testsupport::S3ServerTest;
using testsupport::S3TestServer;

namespace {

// What the bucket-list callback delivers: the buckets and an optional error.
struct BucketsResult {
    std::vector<std::shared_ptr<S3Bucket>> buckets;
    std::optional<S3Error> error;
};

// What the create callback delivers: the new bucket, or null with an error.
struct CreateResult {
    std::shared_ptr<S3Bucket> bucket;
    std::optional<S3Error> error;
};

using NamesAndRegions = std::vector<std::pair<std::string, std::string>>;

// Builds a service for the test server. compatible picks a compatible-service or Amazon-style
// account, regionName is the account's region, and signing uses version 4.
S3 serviceFor(const S3TestServer& server, bool compatible, const std::string& regionName)
{
    return S3(compatible, S3TestServer::accessKeyId(), S3TestServer::secretAccessKey(), std::nullopt,
              "http://localhost:" + std::to_string(server.port()), regionName, S3::SignVersion::v4);
}

BucketsResult listBuckets(S3& s3)
{
    // The completion is copied into the callback. returned() is called right after the starting
    // call comes back and before wait() hands over the delivered result.
    s3test::MainCompletion<BucketsResult> done;
    s3.buckets([done](std::vector<std::shared_ptr<S3Bucket>> buckets, std::optional<S3Error> error) {
        done.set({std::move(buckets), std::move(error)});
    });
    done.returned();
    return done.wait();
}

CreateResult createBucket(S3& s3, const std::string& name, const std::optional<std::string>& region)
{
    s3test::MainCompletion<CreateResult> done;
    // createBucket returns a request handle, which is checked to be non-null once the call
    // returns.
    const auto request = s3.createBucket(name, region, [done](std::shared_ptr<S3Bucket> bucket, std::optional<S3Error> error) {
        done.set({std::move(bucket), std::move(error)});
    });
    done.returned();
    EXPECT_TRUE(request);
    return done.wait();
}

// Turns buckets into name and region pairs in list order, so whole lists can be compared or
// searched.
NamesAndRegions namesAndRegions(const std::vector<std::shared_ptr<S3Bucket>>& buckets)
{
    NamesAndRegions result;
    for (const auto& bucket : buckets)
        result.emplace_back(bucket->name(), bucket->regionName());
    return result;
}

// A location request is recognised by "location" anywhere in its query string.
bool asksLocation(const testsupport::S3LogRecord& record)
{
    return record.query.find("location") != std::string::npos;
}

class S3ServiceServerTest : public S3ServerTest {};

TEST_F(S3ServiceServerTest, CompatibleAccountGivesEveryBucketItsRegionAndAsksNoLocation)
{
    // For a compatible account, the list needs no location lookups. Every bucket takes the account
    // region, and the log holds just the one GET /.
    S3 s3 = serviceFor(server(), true, "eu-central-1");
    const BucketsResult result = listBuckets(s3);
    ASSERT_EQ(result.error, std::nullopt) << result.error->description();

    const NamesAndRegions listed = namesAndRegions(result.buckets);
    EXPECT_NE(std::find(listed.begin(), listed.end(), std::pair<std::string, std::string>(bucket, "eu-central-1")),
              listed.end());
    for (const auto& [name, region] : listed)
        EXPECT_EQ(region, "eu-central-1") << name;

    const auto log = server().requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].path, "/");
    EXPECT_FALSE(asksLocation(log[0]));
}

TEST_F(S3ServiceServerTest, FailedBucketListGivesTheErrorAndNoBuckets)
{
    const s3test::LoopbackAmazonHosts hosts;
    // The first GET / is refused with 403 AccessDenied. The error comes back with no buckets, and
    // no location request follows.
    ASSERT_GT(server().failNth("GET", "^/$", 1, 403, "AccessDenied", "Access Denied"), 0);
    S3 s3 = serviceFor(server(), false, "us-east-1");
    const BucketsResult result = listBuckets(s3);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, "AccessDenied");
    EXPECT_TRUE(result.buckets.empty());
    for (const auto& record : server().requestLog())
        EXPECT_FALSE(asksLocation(record)) << record.path << "?" << record.query;
}

TEST_F(S3ServiceServerTest, BucketCreationSendsAConstraintOnlyOutsideUsEast1)
{
    const s3test::LoopbackAmazonHosts hosts;
    const std::string port = std::to_string(server().port());
    struct Case {
        const char* name;
        std::string accountRegion;
        std::optional<std::string> bucketRegion;
        std::string region;  // the bucket's
        std::string host;
        std::optional<std::string> body;
    };
    // The body expected when a bucket is made outside us-east-1: a CreateBucketConfiguration
    // naming the region.
    const auto constraint = [](const std::string& region) {
        return "<CreateBucketConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><LocationConstraint>" +
               region + "</LocationConstraint></CreateBucketConfiguration>";
    };
    // The bucket's region is the one asked for, else the account's. us-east-1 goes to the global
    // host with no body and no content type. Any other region goes to its regional host, with the
    // constraint sent as application/xml.
    const std::vector<Case> cases{
        {"account region us-east-1", "us-east-1", std::nullopt, "us-east-1", "s3.localhost:" + port, std::nullopt},
        {"us-east-1 asked by name", "eu-west-1", "us-east-1", "us-east-1", "s3.localhost:" + port, std::nullopt},
        {"another region asked by name", "us-east-1", "eu-west-1", "eu-west-1", "s3-eu-west-1.localhost:" + port,
         constraint("eu-west-1")},
        {"the account's other region", "ap-northeast-1", std::nullopt, "ap-northeast-1",
         "s3-ap-northeast-1.localhost:" + port, constraint("ap-northeast-1")},
    };
    NamesAndRegions created;
    for (const Case& c : cases) {
        ASSERT_TRUE(server().clearLog());
        S3 s3 = serviceFor(server(), false, c.accountRegion);
        // A fresh name per case, so the cases neither collide with each other nor with the
        // fixture's bucket.
        const std::string name = S3TestServer::uniqueBucketName("made");
        const CreateResult result = createBucket(s3, name, c.bucketRegion);
        ASSERT_EQ(result.error, std::nullopt) << c.name << ": " << result.error->description();
        ASSERT_TRUE(result.bucket) << c.name;
        EXPECT_EQ(result.bucket->name(), name) << c.name;
        EXPECT_EQ(result.bucket->regionName(), c.region) << c.name;
        created.emplace_back(name, c.region);

        const auto log = server().requestLog();
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_EQ(log[0].method, "PUT") << c.name;
        EXPECT_EQ(log[0].path, "/" + name) << c.name;
        EXPECT_EQ(log[0].host, c.host) << c.name;
        if (c.body) {
            EXPECT_EQ(log[0].bodyText, c.body) << c.name;
            EXPECT_EQ(log[0].header("content-type"), "application/xml") << c.name;
        } else {
            EXPECT_EQ(log[0].bodySize, 0u) << c.name;
            EXPECT_EQ(log[0].header("content-type").value_or(""), "") << c.name;
        }
    }

    // An Amazon account finds each new bucket in the region it was made in.
    S3 s3 = serviceFor(server(), false, "sa-east-1");
    // The account region sa-east-1 matches no bucket made above, so finding each bucket in its own
    // region shows the regions came from location requests.
    const BucketsResult listed = listBuckets(s3);
    ASSERT_EQ(listed.error, std::nullopt);
    const NamesAndRegions all = namesAndRegions(listed.buckets);
    for (const auto& made : created)
        EXPECT_NE(std::find(all.begin(), all.end(), made), all.end()) << made.first << " in " << made.second;
}

TEST_F(S3ServiceServerTest, CreatingAnExistingBucketGivesTheServiceErrorAndNoBucket)
{
    S3 s3 = serviceFor(server(), true, "us-east-1");
    // The fixture's bucket already exists. The service's code is passed through, and either of the
    // two codes is accepted.
    const CreateResult result = createBucket(s3, bucket, std::nullopt);
    ASSERT_TRUE(result.error);
    EXPECT_TRUE(result.error->code == "BucketAlreadyExists" || result.error->code == "BucketAlreadyOwnedByYou")
        << result.error->description();
    EXPECT_FALSE(result.error->requestId.empty());
    EXPECT_EQ(result.bucket, nullptr);
}

TEST_F(S3ServiceServerTest, BucketCreatedThenDeletedWithWhatItHeld)
{
    S3 s3 = serviceFor(server(), true, "us-east-1");
    const std::string name = S3TestServer::uniqueBucketName("roundtrip");
    const CreateResult created = createBucket(s3, name, std::nullopt);
    ASSERT_EQ(created.error, std::nullopt) << created.error->description();
    ASSERT_TRUE(server().putObjects(name, {{"a.txt", "a"}, {"dir/b.txt", "b"}}));

    // Deletes with region us-east-1 and gives back the error, or none on success. The bucket still
    // holds two objects when it is first deleted.
    const auto deleteBucket = [&](const std::string& bucketName) {
        s3test::MainCompletion<std::optional<S3Error>> done;
        const auto request = s3.deleteBucket(bucketName, "us-east-1",
                                             [done](std::optional<S3Error> error) { done.set(std::move(error)); });
        done.returned();
        EXPECT_TRUE(request);
        return done.wait();
    };
    EXPECT_EQ(deleteBucket(name), std::nullopt);

    const NamesAndRegions left = namesAndRegions(listBuckets(s3).buckets);
    EXPECT_EQ(std::find_if(left.begin(), left.end(), [&](const auto& entry) { return entry.first == name; }),
              left.end());

    // Deleting the same bucket again must fail with NoSuchBucket.
    const std::optional<S3Error> missing = deleteBucket(name);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, "NoSuchBucket");
}

// A server of its own, so that the account holds exactly the buckets made here.
TEST(S3ServiceAmazonServerTest, FailedLocationRequestFallsBackToTheAccountRegion)
{
    const s3test::LoopbackAmazonHosts hosts;
    S3TestServer server;
    ASSERT_TRUE(server.start());
    // The third bucket gets an empty region, which the list reports as us-east-1.
    const std::vector<std::pair<std::string, std::string>> regions{
        {S3TestServer::uniqueBucketName("loca"), "eu-west-1"},
        {S3TestServer::uniqueBucketName("locb"), "ap-northeast-1"},
        {S3TestServer::uniqueBucketName("locc"), ""},
    };
    for (const auto& [name, region] : regions) {
        ASSERT_TRUE(server.createBucket(name));
        ASSERT_TRUE(server.setBucketRegion(name, region));
    }
    // The second location request, the one for the second bucket in list order, is answered with
    // status 500.
    testsupport::S3Fault fault;
    fault.method = "GET";
    fault.queryPattern = "^location";
    fault.nth = 2;
    fault.status = 500;
    ASSERT_GT(server.addFault(fault), 0);
    ASSERT_TRUE(server.clearLog());

    S3 s3 = serviceFor(server, false, "sa-east-1");
    const BucketsResult result = listBuckets(s3);
    EXPECT_EQ(result.error, std::nullopt);
    // The failed lookup falls back to the account's sa-east-1. The other buckets keep their own
    // regions, and the empty one reads as us-east-1.
    EXPECT_EQ(namesAndRegions(result.buckets), (NamesAndRegions{{regions[0].first, "eu-west-1"},
                                                                {regions[1].first, "sa-east-1"},
                                                                {regions[2].first, "us-east-1"}}));

    // One list, then one location request per bucket in list order, all to the endpoint.
    const auto log = server.requestLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].path, "/");
    for (std::size_t i = 0; i < regions.size(); ++i) {
        EXPECT_EQ(log[i + 1].path, "/" + regions[i].first);
        EXPECT_EQ(log[i + 1].query, "location=");
        EXPECT_EQ(log[i + 1].host, "localhost:" + std::to_string(server.port()));
    }
    // The second location request is the one the fault answered with 500.
    EXPECT_EQ(log[2].status, 500);
}

}  // namespace
