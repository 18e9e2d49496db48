// Copies from the S3 storage onto the local disk through the pipe, with the test
// server cutting or holding the download.
#include <filesystem>
#include <gtest/gtest.h>

#include "s3storage/S3StorageServerSupport.h"
#include "storage/SingleFileStorageCopyRequest.h"
#include "support/LocalFiles.h"
#include "support/MemoryStreams.h"
#include "support/StorageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace s3storagetest;
using Code = StorageError::Code;

class AmazonS3CopyTest : public S3StorageServerTest {
protected:
    void SetUp() override
    {
        S3StorageServerTest::SetUp();
        fs::create_directories(disk());
        m_chain.emplace(disk());
        const auto data = testsupport::patternBytes(3 * 1024 * 1024, 6);
        ASSERT_TRUE(server().putObject(bucket, "file.bin", std::string(data.begin(), data.end())));
        file = listed(bucketItem, "file.bin");
        ASSERT_TRUE(file);
    }

    std::shared_ptr<SingleFileStorageCopyRequest> copy() const
    {
        return std::make_shared<SingleFileStorageCopyRequest>(
            file, m_chain->folder(), std::nullopt, std::weak_ptr<StorageCopyRequestDelegate>(), true, false, false);
    }

    fs::path disk() const { return home.path() / "disk"; }

    bool downloadStarted()
    {
        const auto log = server().requestLog();
        return std::any_of(log.begin(), log.end(), [](const auto& record) {
            return record.method == "GET" && record.path.ends_with("/file.bin");
        });
    }

    testsupport::TempHome home;
    std::shared_ptr<AmazonS3StorageChildItem> file;

private:
    std::optional<testsupport::ItemChain> m_chain;
};

TEST_F(AmazonS3CopyTest, ADownloadCutByTheServerEndsTheCopyWithItsOwnErrorAndACancelStillCancels)
{
    ASSERT_TRUE(server().cut("GET", "/file\\.bin$", 1, 1024 * 1024));
    const auto cut = testsupport::runRequest(copy());
    ASSERT_TRUE(cut.keptContract()) << cut.summary();
    ASSERT_TRUE(cut.error) << "a cut download is no copy";
    EXPECT_EQ(cut.error->code(), Code::networkError) << cut.error->description();
    EXPECT_TRUE(fs::is_empty(disk())) << "nothing is left on the disk";

    ASSERT_TRUE(server().reset());
    ASSERT_TRUE(server().stall("GET", "/file\\.bin$", 1, 1024 * 1024));
    const auto request = copy();
    const auto outcome = testsupport::startRequest(request);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return downloadStarted(); }));
    request->cancel();
    ASSERT_TRUE(testsupport::waitForCompletion(request, *outcome));
    ASSERT_TRUE(outcome->keptContract()) << outcome->summary();
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), Code::canceled) << "the user's cancel: " << outcome->error->description();
    EXPECT_TRUE(fs::is_empty(disk()));
    ASSERT_TRUE(server().clearFaults());
}

}  // namespace
