#include "s3storage/AmazonS3UploadRequest.h"

#include <utility>

#include "Bucketry/S3Bucket.h"
#include "Bucketry/S3UploadStream.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"
#include "storage/StorageReadStream.h"

// The framework's source over the storage stream; read on the framework's threads.
class AmazonS3UploadRequest::S3UploadStreamProxy : public S3UploadStream {
public:
    // The size is taken here, on the main thread, before anyone reads: a pipe that
    // blocks its readers never makes the main thread wait for it.
    explicit S3UploadStreamProxy(std::shared_ptr<StorageReadStream> stream)
        : m_stream(std::move(stream)), m_size(m_stream->size())
    {
    }

    std::uint64_t size() const override { return m_size; }
    std::optional<S3Bytes> read(std::size_t size) override { return m_stream->read(size); }
    // The pipe hands over a chunk of its own: the part buffer offered for reuse would
    // only sit in memory while the read waits for its bytes.
    bool readInto(S3Bytes& buffer, std::size_t size) override
    {
        S3Bytes().swap(buffer);
        auto bytes = m_stream->read(size);
        if (!bytes)
            return false;
        buffer = std::move(*bytes);
        return true;
    }

private:
    const std::shared_ptr<StorageReadStream> m_stream;
    const std::uint64_t m_size;
};

AmazonS3UploadRequest::AmazonS3UploadRequest(std::shared_ptr<StorageItem> storageItem,
                                             std::shared_ptr<S3Bucket> s3Bucket,
                                             std::shared_ptr<StorageReadStream> stream, std::string streamName,
                                             std::string remotePath, Execution execution, ItemCompletion completion)
    : AmazonS3Request(std::move(storageItem)),
      m_s3Bucket(std::move(s3Bucket)),
      m_stream(std::move(stream)),
      m_streamName(std::move(streamName)),
      m_remotePath(std::move(remotePath)),
      m_execution(std::move(execution)),
      m_completion(std::move(completion))
{
}

std::string AmazonS3UploadRequest::title() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageUploadRequest,
                                          {{"@SRC", m_streamName}, {"@DST", m_remotePath}});
}

void AmazonS3UploadRequest::execute(Completion completion)
{
    const std::string startText = logStart("upload file " + m_streamName);
    const auto self = shared<AmazonS3UploadRequest>();
    // A folder's path or none would store the bytes as a folder marker or the bucket;
    // refused before the tree hears of the new item.
    if (!namesObject(m_remotePath) || !m_stream) {
        logFailure(startText, invalidPathError());
        answered(std::nullopt, invalidPathError(), std::move(completion));
        return;
    }
    m_s3Request = m_s3Bucket->upload(
        std::make_shared<S3UploadStreamProxy>(m_stream), m_remotePath,
        [self, startText, completion](std::shared_ptr<S3Request>, std::optional<S3UploadFileResponse> response,
                                      std::optional<S3Error> s3Error) {
            const auto error = self->logAnswer(startText, s3Error);
            self->answered(error ? std::nullopt : std::move(response), error, completion);
        });
    platform::DispatchQueue::main()->async([self] {
        if (self->m_execution)
            self->m_execution(self);
    });
}

void AmazonS3UploadRequest::answered(std::optional<S3UploadFileResponse> response,
                                     const std::optional<StorageError>& error, Completion completion)
{
    platform::DispatchQueue::main()->async([self = shared<AmazonS3UploadRequest>(), response = std::move(response),
                                            error, completion = std::move(completion)] {
        if (self->m_completion)
            self->m_completion(self, response, error);
        completion(error);
    });
}
