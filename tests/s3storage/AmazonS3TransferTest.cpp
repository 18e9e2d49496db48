// Downloads and uploads between memory streams and the test S3 server.
#include <gtest/gtest.h>

#include "Bucketry/S3Bucket.h"
#include "lib/StringManager.h"
#include "s3storage/AmazonS3DownloadRequest.h"
#include "s3storage/AmazonS3UploadRequest.h"
#include "s3storage/S3StorageServerSupport.h"
#include "support/MemoryStreams.h"

namespace {

using namespace s3storagetest;
using testsupport::MemoryReadStream;
using testsupport::MemoryWriteStream;

// Fixture that adds factories for transfer requests whose callbacks write into a shared Events
// list. This lets each test check the order of execution, the stream's close or cancel,
// completion, and the caller's own callback.
class AmazonS3TransferTest : public S3StorageServerTest {
protected:
    // Builds an upload of the given memory stream into the fixture's bucket. The lambdas capture
    // events and response by reference, so both must outlive the request's run.
    std::shared_ptr<AmazonS3UploadRequest> upload(const std::shared_ptr<MemoryReadStream>& stream,
                                                  const std::string& remotePath, Events& events,
                                                  std::optional<S3UploadFileResponse>& response)
    {
        return std::make_shared<AmazonS3UploadRequest>(
            bucketItem, bucketItem->s3Bucket(), stream, "memory", remotePath,
            [&events](const auto&) { events.push_back("execution"); },
            [&events, &response](const auto&, const std::optional<S3UploadFileResponse>& answer,
                                 const std::optional<StorageError>&) {
                // Overwrites the test's optional with the upload's answer, so an upload that ends
                // without an answer leaves it empty even if it held a value before.
                response = answer;
                events.push_back("completion");
            });
    }
    // Builds a download of remotePath into sink. sink is captured by value, so its recorded events
    // can be read inside the completion callback.
    std::shared_ptr<AmazonS3DownloadRequest> download(const std::string& remotePath,
                                                      const std::shared_ptr<MemoryWriteStream>& sink, Events& events,
                                                      std::optional<StorageError>& itemError)
    {
        return std::make_shared<AmazonS3DownloadRequest>(
            bucketItem, bucketItem->s3Bucket(), remotePath, sink, "sink",
            [&events](const auto&) { events.push_back("execution"); },
            [&events, &itemError, sink](const auto&, const std::optional<StorageError>& error) {
                // Only "close" and "cancel" are copied from the sink's log, so events shows
                // whether the stream was already ended when completion ran; writes are left out.
                itemError = error;
                // The stream is ended before the tree hears of the outcome.
                for (const auto& event : sink->events())
                    if (event == "close" || event == "cancel")
                        events.push_back(event);
                events.push_back("completion");
            });
    }
};

TEST_F(AmazonS3TransferTest, FilesRoundTripByteForByte)
{
    constexpr std::size_t MiB = 1024 * 1024;
    // Each pass uploads one body and downloads it again from the same path: an empty body, then 10
    // MiB, then 25 MiB.
    for (const std::size_t size : {std::size_t{0}, std::size_t{10 * MiB}, std::size_t{25 * MiB}}) {
        SCOPED_TRACE(size);
        const std::string remotePath = "/file-" + std::to_string(size) + ".bin";
        const auto source = std::make_shared<MemoryReadStream>(testsupport::patternBytes(size, 7));
        Events events;
        std::optional<S3UploadFileResponse> response;
        // The capture collects only the upload's log lines, and exactly one matching line is
        // expected.
        auto log = std::make_unique<testsupport::LogCapture>();
        const auto up = upload(source, remotePath, events, response);
        EXPECT_EQ(runRecorded(*up, events), std::nullopt);
        EXPECT_EQ(events, (Events{"execution", "completion", "caller"}));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->size, size);
        EXPECT_EQ(source->closeCount(), 0) << "the upload leaves its stream to its maker";
        EXPECT_EQ(up->progress(), 100.0);
        EXPECT_EQ(countLines(*log, "AmazonS3:R upload file memory /" + bucket), 1);

        const auto sink = std::make_shared<MemoryWriteStream>();
        log.reset();  // before the next one starts: it puts the previous logger back
        log = std::make_unique<testsupport::LogCapture>();
        events.clear();
        std::optional<StorageError> itemError;
        const auto down = download(remotePath, sink, events, itemError);
        EXPECT_EQ(runRecorded(*down, events), std::nullopt);
        // Unlike the upload, the download's sequence has "close" between execution and completion:
        // the sink is closed exactly once before the completion callback runs.
        EXPECT_EQ(events, (Events{"execution", "close", "completion", "caller"}));
        EXPECT_TRUE(sink->data() == testsupport::patternBytes(size, 7)) << "the bytes differ";
        EXPECT_EQ(sink->closeCount(), 1);
        EXPECT_EQ(sink->cancelCount(), 0);
        EXPECT_EQ(down->progress(), 100.0);
        // The title is expected to be the localized download string with @SRC replaced by the
        // remote path and @DST by the sink's name, "sink".
        EXPECT_EQ(down->title(), StringManager::shared().string(SystemInfos::effectiveLanguage(),
                                                                StringID::storageDownloadRequest,
                                                                {{"@SRC", remotePath}, {"@DST", "sink"}}));
        EXPECT_EQ(countLines(*log, "AmazonS3:R download file /" + bucket), 1);
    }
}

TEST_F(AmazonS3TransferTest, AMissingObjectCancelsTheStreamOnceBeforeTheCallbacks)
{
    const auto sink = std::make_shared<MemoryWriteStream>();
    Events events;
    std::optional<StorageError> itemError;
    const auto down = download("/nothing.bin", sink, events, itemError);
    // Progress is 0 before running. cancel() is called before the run, yet the test expects the
    // server's NoSuchKey network error rather than a canceled code.
    EXPECT_EQ(down->progress(), 0.0);
    down->cancel();
    const auto error = runRecorded(*down, events);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), StorageError::Code::networkError);
    // The native message begins with the server's error code followed by a newline.
    EXPECT_TRUE(error->nativeMessage().starts_with("NoSuchKey\n")) << error->nativeMessage();
    EXPECT_EQ(itemError, error);
    // "cancel" appears once, before completion, and closeCount stays 0: the failed download
    // cancels its sink rather than closing it.
    EXPECT_EQ(events, (Events{"execution", "cancel", "completion", "caller"}));
    EXPECT_EQ(sink->cancelCount(), 1);
    EXPECT_EQ(sink->closeCount(), 0);
}

TEST_F(AmazonS3TransferTest, AStreamThatRefusesDataEndsTheDownloadWithItsOwnError)
{
    // The 2 MiB body and failWrite(2, diskFull) make the sink refuse data partway through. The
    // expected result is that exact error, both from the run and in the item callback, with the
    // sink cancelled once.
    ASSERT_TRUE(server().putObject(bucket, "big.bin", std::string(2 * 1024 * 1024, 'x')));
    const auto sink = std::make_shared<MemoryWriteStream>();
    const StorageError diskFull(StorageError::Code::fileCreationError, "No space left on device");
    sink->failWrite(2, diskFull);
    Events events;
    std::optional<StorageError> itemError;
    const auto error = runRecorded(*download("/big.bin", sink, events, itemError), events);
    EXPECT_EQ(error, diskFull);
    EXPECT_EQ(itemError, diskFull);
    EXPECT_EQ(sink->cancelCount(), 1);
}

TEST_F(AmazonS3TransferTest, ACancelledUploadEndsCanceledWithoutAResponse)
{
    ASSERT_NE(server().stallRequest("PUT", "^/" + bucket + "/held\\.bin$"), 0);
    const auto source = std::make_shared<MemoryReadStream>(testsupport::patternBytes(64 * 1024));
    Events events;
    // response starts non-empty, so EXPECT_FALSE(response) proves that completion overwrote it
    // with an empty answer.
    std::optional<S3UploadFileResponse> response = S3UploadFileResponse{};
    const auto up = upload(source, "/held.bin", events, response);
    Outcome outcome;
    up->execute(outcome.recorder());
    // Waits until the server has logged a request, so cancel() hits an upload already in flight.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !server().requestLog().empty(); }));
    up->cancel();
    ASSERT_TRUE(outcome.wait());
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), StorageError::Code::canceled);
    EXPECT_FALSE(response);
    // There is no "caller" entry because the request runs through execute with outcome.recorder()
    // instead of runRecorded.
    EXPECT_EQ(events, (Events{"execution", "completion"}));
    EXPECT_EQ(source->closeCount(), 0);
    // Removes the stall so the held PUT does not carry over into later tests.
    ASSERT_TRUE(server().clearFaults());
}

}  // namespace
