// The storage contract every backend keeps, run on the S3 storage: each test gets a
// fresh, never listed bucket of the test S3 server as its folder.
#include "s3storage/S3StorageServerSupport.h"
#include "support/StorageContractTests.h"

namespace {

using namespace s3storagetest;

// One server for the process, started on first use and stopped at exit.
S3TestServer& sharedServer()
{
    static const std::unique_ptr<S3TestServer> server = [] {
        auto started = std::make_unique<S3TestServer>();
        EXPECT_TRUE(started->start()) << "the test S3 server did not start";
        return started;
    }();
    return *server;
}

class S3Environment final : public testsupport::StorageContractEnvironment {
public:
    std::shared_ptr<StorageItem> folder() override
    {
        S3TestServer& server = sharedServer();
        m_bucket = S3TestServer::uniqueBucketName("contract");
        if (!server.createBucket(m_bucket))
            return nullptr;
        m_root = serverRoot(server);
        if (listBuckets(*m_root))
            return nullptr;
        return bucketItem(*m_root, m_bucket);
    }

    // Reads and writes of the bucket's objects; listings name no object.
    std::vector<std::string> transfers() override
    {
        const std::string objects = "/" + m_bucket + "/";
        std::vector<std::string> found;
        for (const auto& record : sharedServer().requestLog()) {
            const bool transfer = record.method == "GET" || record.method == "PUT" || record.method == "POST";
            if (transfer && record.path.starts_with(objects) && record.path.size() > objects.size())
                found.push_back(record.method + " " + record.path);
        }
        return found;
    }

private:
    std::string m_bucket;
    std::shared_ptr<AmazonS3StorageRootItem> m_root;
};

}  // namespace

namespace testsupport {

INSTANTIATE_TEST_SUITE_P(AmazonS3, StorageContractTest,
                         ::testing::Values(StorageContractParam{"AmazonS3",
                                                                [] { return std::make_unique<S3Environment>(); }}),
                         StorageContractParam::name);

}  // namespace testsupport
