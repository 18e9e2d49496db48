// The delete, folder and bucket requests against the test S3 server, built from
// listed items with recording callbacks, and the paths that must never reach it.
#include <gtest/gtest.h>

#include "Bucketry/S3Bucket.h"
#include "lib/Path.h"
#include "lib/StringManager.h"
#include "s3storage/AmazonS3CreateBucketRequest.h"
#include "s3storage/AmazonS3CreateFolderRequest.h"
#include "s3storage/AmazonS3DeleteBucketRequest.h"
#include "s3storage/AmazonS3DeleteRequest.h"
#include "s3storage/AmazonS3DownloadRequest.h"
#include "s3storage/AmazonS3GetPermissionRequest.h"
#include "s3storage/AmazonS3SetPermissionRequest.h"
#include "s3storage/AmazonS3UploadRequest.h"
#include "s3storage/S3StorageServerSupport.h"
#include "support/MemoryStreams.h"

namespace {

using namespace s3storagetest;

std::string text(StringID id, const StringManager::Replacements& replacements)
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), id, replacements);
}

int errorLines(testsupport::LogCapture& log)
{
    int count = 0;
    for (const auto& line : log.lines())
        count += line.level == 'e';
    return count;
}

class AmazonS3RequestFamilyTest : public S3StorageServerTest {
protected:
    std::shared_ptr<S3Bucket> s3BucketNamed(const std::string& name) const
    {
        return std::make_shared<S3Bucket>(root->s3()->s3Info(), name, "us-east-1");
    }
    bool hasKey(const std::string& name)
    {
        bucketItem->clearChildren();
        return listed(bucketItem, name) != nullptr;
    }
};

TEST_F(AmazonS3RequestFamilyTest, DeleteRemovesAnObjectAndAFolderAcrossListingPages)
{
    ASSERT_TRUE(server().putObject(bucket, "a.txt", "a"));
    ASSERT_TRUE(server().putObjects(bucket, {{"f/", ""}, {"f/1", "1"}, {"f/2", "2"}, {"f/3", "3"}, {"f/g/4", "4"},
                                             {"f/g/5", "5"}, {"keep", "k"}}));
    ASSERT_TRUE(server().setPageSize(2));
    const auto object = listed(bucketItem, "a.txt");
    const auto folder = childNamed(*bucketItem, "f");
    ASSERT_TRUE(object && folder);

    for (const auto& item : {object, folder}) {
        SCOPED_TRACE(item->name());
        Events events;
        const auto request = std::make_shared<AmazonS3DeleteRequest>(
            item, item->s3Bucket(), item->path(false), [&](const auto&) { events.push_back("execution"); },
            [&](const auto&, const std::optional<StorageError>& error) {
                EXPECT_EQ(error, std::nullopt);
                events.push_back("completion");
            });
        EXPECT_EQ(request->title(), text(StringID::storageDeleteRequest, {{"@TARGET", "/" + bucket + "/" + item->name()}}));
        EXPECT_EQ(request->progress(), 0.0);
        request->cancel();
        EXPECT_EQ(runRecorded(*request, events), std::nullopt);
        EXPECT_EQ(events, (Events{"execution", "completion", "caller"}));
        EXPECT_EQ(request->progress(), 100.0);
        EXPECT_FALSE(hasKey(item->name()));
    }
    EXPECT_TRUE(hasKey("keep"));
}

TEST_F(AmazonS3RequestFamilyTest, DeleteInAMissingBucketFailsBothCallbacksWithOneErrorLine)
{
    const auto missing = s3BucketNamed(S3TestServer::uniqueBucketName("missing"));
    const auto item = bucketItem->makeChildItem(root, S3File(false, "x.txt"), bucketItem, missing);
    Events events;
    std::optional<StorageError> itemError;
    const auto request = std::make_shared<AmazonS3DeleteRequest>(
        item, missing, "/x.txt", [&](const auto&) { events.push_back("execution"); },
        [&](const auto&, const std::optional<StorageError>& error) {
            itemError = error;
            events.push_back("completion");
        });
    testsupport::LogCapture log;
    const auto error = runRecorded(*request, events);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), StorageError::Code::networkError);
    EXPECT_TRUE(error->nativeMessage().starts_with("NoSuchBucket\n")) << error->nativeMessage();
    EXPECT_EQ(itemError, error);
    EXPECT_EQ(events, (Events{"execution", "completion", "caller"}));
    EXPECT_EQ(errorLines(log), 1);
}

TEST_F(AmazonS3RequestFamilyTest, CreateFolderStoresTheMarkerBelowItsParent)
{
    ASSERT_TRUE(server().putObject(bucket, "a/k", "k"));
    const auto folder = listed(bucketItem, "a");
    ASSERT_TRUE(folder);
    Events events;
    const std::string remotePath = Path::join(folder->path(false), "x");
    const auto request = std::make_shared<AmazonS3CreateFolderRequest>(
        folder, folder->s3Bucket(), remotePath, [&](const auto&) { events.push_back("execution"); },
        [&](const auto&, bool succeeded) {
            EXPECT_TRUE(succeeded);
            events.push_back("completion");
        });
    EXPECT_EQ(request->title(), text(StringID::storageCreateFolderRequest, {{"@SRC", "/a/x"}}));
    ASSERT_TRUE(server().clearLog());
    testsupport::LogCapture log;
    EXPECT_EQ(runRecorded(*request, events), std::nullopt);
    EXPECT_EQ(events, (Events{"execution", "completion", "caller"}));
    EXPECT_EQ(countLines(log, "AmazonS3:R create folder x /" + bucket + "/a"), 1);
    const auto sent = server().requestLog();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].path, "/" + bucket + "/a/x/");
    EXPECT_EQ(request->progress(), 100.0);
}

TEST_F(AmazonS3RequestFamilyTest, CreateBucketSendsTheChosenRegionOrNone)
{
    struct Case {
        std::optional<std::string> region;
        const char* regionText;
        const char* expectedRegion;
    };
    for (const Case& c : {Case{"eu-west-1", "eu-west-1", "eu-west-1"}, Case{std::nullopt, "default-region", "us-east-1"}}) {
        SCOPED_TRACE(c.regionText);
        const std::string name = S3TestServer::uniqueBucketName("made");
        Events events;
        std::shared_ptr<S3Bucket> made;
        const auto request = std::make_shared<AmazonS3CreateBucketRequest>(
            root, root->s3(), name, c.region, [&](const auto&, const std::shared_ptr<S3Bucket>& s3Bucket) {
                made = s3Bucket;
                events.push_back("completion");
            });
        EXPECT_EQ(request->title(), text(StringID::storageCreateFolderRequest, {{"@SRC", name}}));
        ASSERT_TRUE(server().clearLog());
        testsupport::LogCapture log;
        EXPECT_EQ(runRecorded(*request, events), std::nullopt);
        EXPECT_EQ(events, (Events{"completion", "caller"}));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->name(), name);
        EXPECT_EQ(made->regionName(), c.expectedRegion);
        EXPECT_EQ(countLines(log, "AmazonS3:R create bucket " + name + "(" + c.regionText + ") "), 1);
        const auto sent = server().requestLog();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].method, "PUT");
        const std::string body = sent[0].bodyText.value_or("");
        EXPECT_EQ(body.find("<LocationConstraint>eu-west-1</LocationConstraint>") != std::string::npos,
                  c.region.has_value())
            << body;
        if (!c.region) {
            EXPECT_EQ(body.find("LocationConstraint"), std::string::npos) << body;
        }
    }

    // An existing name fails, and the tree gets no bucket.
    std::shared_ptr<S3Bucket> made = std::make_shared<S3Bucket>(root->s3()->s3Info(), "placeholder", "us-east-1");
    const auto again = std::make_shared<AmazonS3CreateBucketRequest>(
        root, root->s3(), bucket, std::nullopt, [&](const auto&, const std::shared_ptr<S3Bucket>& s3Bucket) { made = s3Bucket; });
    EXPECT_TRUE(run(*again));
    EXPECT_EQ(made, nullptr);
}

TEST_F(AmazonS3RequestFamilyTest, DeleteBucketEmptiesItFirstAndTellsTheTreeWhetherItWorked)
{
    const std::string name = S3TestServer::uniqueBucketName("doomed");
    ASSERT_TRUE(server().createBucket(name));
    ASSERT_TRUE(server().putObjects(name, {{"a", "1"}, {"b/c", "2"}, {"d", "3"}}));
    const auto s3Bucket = s3BucketNamed(name);
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists);
        Events events;
        std::optional<bool> outcome;
        const auto request = std::make_shared<AmazonS3DeleteBucketRequest>(
            root, root->s3(), s3Bucket, [&](const auto&) { events.push_back("execution"); },
            [&](const auto&, bool succeeded) {
                outcome = succeeded;
                events.push_back("completion");
            });
        EXPECT_EQ(request->title(), text(StringID::storageDeleteRequest, {{"@TARGET", name}}));
        testsupport::LogCapture log;
        const auto error = runRecorded(*request, events);
        EXPECT_EQ(error.has_value(), !exists);
        EXPECT_EQ(outcome, exists);
        EXPECT_EQ(events, (Events{"execution", "completion", "caller"}));
        const std::string startText = "delete bucket " + name + "(us-east-1)";
        // The start text twice: the start line, and a plain debug line.
        EXPECT_EQ(countLines(log, "AmazonS3:R " + startText + " "), 1);
        EXPECT_EQ(countLines(log, startText), 1);
    }
    ASSERT_EQ(listBuckets(*root), std::nullopt);
    EXPECT_EQ(s3storagetest::bucketItem(*root, name), nullptr);
}

TEST_F(AmazonS3RequestFamilyTest, PathsThatNameTheBucketFailWithoutSendingAnything)
{
    using Make = std::function<std::shared_ptr<StorageRequest>(const std::string& path)>;
    const auto s3Bucket = bucketItem->s3Bucket();
    auto sink = std::make_shared<testsupport::MemoryWriteStream>();
    int itemCompletions = 0;
    // A start callback would show the new item in the tree before the refusal.
    int itemStarts = 0;
    const auto started = [&](const auto&) { ++itemStarts; };
    const std::vector<std::tuple<const char*, std::vector<std::string>, Make>> rows = {
        {"download", {"", "/", "/a/"},
         [&](const std::string& path) {
             return std::make_shared<AmazonS3DownloadRequest>(
                 bucketItem, s3Bucket, path, sink, "sink", nullptr,
                 [&](const auto&, const std::optional<StorageError>&) { ++itemCompletions; });
         }},
        {"upload", {"", "/", "/a/"},
         [&](const std::string& path) {
             return std::make_shared<AmazonS3UploadRequest>(
                 bucketItem, s3Bucket, std::make_shared<testsupport::MemoryReadStream>(StorageBytes{1, 2, 3}), "memory",
                 path, started, [&](const auto&, const auto& response, const std::optional<StorageError>&) {
                     EXPECT_FALSE(response);
                     ++itemCompletions;
                 });
         }},
        {"create folder", {"", "/a/"},
         [&](const std::string& path) {
             return std::make_shared<AmazonS3CreateFolderRequest>(bucketItem, s3Bucket, path, started,
                                                                  [&](const auto&, bool) { ++itemCompletions; });
         }},
        {"delete", {"", "/"},
         [&](const std::string& path) {
             return std::make_shared<AmazonS3DeleteRequest>(
                 bucketItem, s3Bucket, path, nullptr,
                 [&](const auto&, const std::optional<StorageError>&) { ++itemCompletions; });
         }},
        {"get permission", {"", "/"},
         [&](const std::string& path) {
             return std::make_shared<AmazonS3GetPermissionRequest>(
                 bucketItem, s3Bucket, path,
                 [&](const auto&, const std::optional<StoragePermission>& permission) {
                     EXPECT_FALSE(permission);
                     ++itemCompletions;
                 });
         }},
        {"set permission", {"", "/"},
         [&](const std::string& path) {
             ++itemCompletions;  // no tree callback of its own
             return std::make_shared<AmazonS3SetPermissionRequest>(bucketItem, s3Bucket, path,
                                                                   StoragePermission::public_);
         }},
    };
    ASSERT_TRUE(server().clearLog());
    for (const auto& [label, paths, make] : rows) {
        for (const std::string& path : paths) {
            SCOPED_TRACE(std::string(label) + " \"" + path + "\"");
            sink = std::make_shared<testsupport::MemoryWriteStream>();
            itemCompletions = 0;
            const auto request = make(path);
            const auto error = run(*request);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), StorageError::Code::invalidPath);
            EXPECT_EQ(error->nativeMessage(), "");
            EXPECT_EQ(itemCompletions, 1);
            EXPECT_EQ(itemStarts, 0);
            if (std::string(label) == "download") {
                EXPECT_EQ(sink->events(), (std::vector<std::string>{"cancel"})) << "the stream is ended all the same";
            }
        }
    }
    EXPECT_TRUE(server().requestLog().empty());
}

}  // namespace
