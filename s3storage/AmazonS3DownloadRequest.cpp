/*
 * Streams one object from the bucket into a storage write stream. execute checks the path and the
 * stream, then starts the framework download with an adapter that forwards each chunk to the
 * stream. It posts the tree's execution callback, and a refusal goes straight to answered.
 * answered settles the error, ends the stream and posts the tree's completion before the caller's.
 * m_stream is reset after it is ended, so any later answered leaves the stream alone.
 */
#include "s3storage/AmazonS3DownloadRequest.h"

#include <utility>

#include "Bucketry/S3Bucket.h"
#include "Bucketry/S3DownloadStream.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"
#include "s3storage/AmazonS3StorageError.h"
#include "storage/StorageWriteStream.h"

// The framework's sink over the storage stream; runs on the framework's thread.
class AmazonS3DownloadRequest::S3DownloadStreamProxy : public S3DownloadStream {
public:
    explicit S3DownloadStreamProxy(std::shared_ptr<StorageWriteStream> stream) : m_stream(std::move(stream)) {}

    // The stream's false return is passed on to the framework, which stops the transfer.
    bool write(S3ByteView data) override { return m_stream->write(data); }

private:
    const std::shared_ptr<StorageWriteStream> m_stream;
};

AmazonS3DownloadRequest::AmazonS3DownloadRequest(std::shared_ptr<StorageItem> storageItem,
                                                 std::shared_ptr<S3Bucket> s3Bucket, std::string remotePath,
                                                 std::shared_ptr<StorageWriteStream> stream, std::string streamName,
                                                 Execution execution, ItemCompletion completion)
    : AmazonS3Request(std::move(storageItem)),
      m_s3Bucket(std::move(s3Bucket)),
      m_remotePath(std::move(remotePath)),
      m_stream(std::move(stream)),
      m_streamName(std::move(streamName)),
      m_execution(std::move(execution)),
      m_completion(std::move(completion))
{
}

std::string AmazonS3DownloadRequest::title() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageDownloadRequest,
                                          {{"@SRC", m_remotePath}, {"@DST", m_streamName}});
}

void AmazonS3DownloadRequest::execute(Completion completion)
{
    const std::string startText = logStart("download file");
    const auto self = shared<AmazonS3DownloadRequest>();
    // A folder's path or none would read the bucket's listing into the stream.
    const bool valid = namesObject(m_remotePath) && m_stream;
    if (valid) {
        m_s3Request = m_s3Bucket->download(
            m_remotePath, std::make_shared<S3DownloadStreamProxy>(m_stream),
            [self, startText, completion](std::shared_ptr<S3Request>, std::optional<S3Error> s3Error) {
                std::optional<StorageError> error;
                if (s3Error)
                    error = storageError(*s3Error);
                self->answered(std::move(error), startText, completion);
            });
    }
    platform::DispatchQueue::main()->async([self] {
        if (self->m_execution)
            self->m_execution(self);
    });
    // answered logs this failure, and it cancels the stream if one was given with a bad path.
    if (!valid)
        answered(invalidPathError(), startText, std::move(completion));
}

void AmazonS3DownloadRequest::answered(std::optional<StorageError> error, const std::string& startText,
                                       Completion completion)
{
    // Example: a full disk makes write fail and the framework reports canceled, while lastError
    // holds a non-cancel error, which replaces the framework's. If lastError is itself a cancel,
    // the framework's error stands.
    if (error && m_stream) {
        // A stream that refused data (a full disk) stopped the transfer, which the
        // framework reports as cancelled: the stream knows the real reason.
        if (auto streamError = m_stream->lastError(); streamError && !streamError->isCanceled())
            error = std::move(streamError);
    }
    if (error)
        logFailure(startText, *error);
    // Exactly one of cancel or close runs, and then the reference is dropped so the stream is not
    // ended twice.
    if (m_stream) {
        if (error)
            m_stream->cancel();
        else
            m_stream->close();
        m_stream.reset();
    }
    platform::DispatchQueue::main()->async(
        [self = shared<AmazonS3DownloadRequest>(), error, completion = std::move(completion)] {
            if (self->m_completion)
                self->m_completion(self, error);
            completion(error);
        });
}
