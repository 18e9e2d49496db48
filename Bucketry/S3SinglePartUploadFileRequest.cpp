#include "Bucketry/S3SinglePartUploadFileRequest.h"

#include <utility>

void S3SinglePartUploadFileRequest::request(const std::string& bucketName,
                                            const std::optional<std::string>& regionName,
                                            std::shared_ptr<S3UploadStream> uploadStream,
                                            const std::string& remotePath, S3UploadCompletion completion)
{
    auto self = std::static_pointer_cast<S3SinglePartUploadFileRequest>(shared_from_this());
    readSource([self, bucketName, regionName, uploadStream = std::move(uploadStream), remotePath,
                completion = std::move(completion)]() mutable {
        self->stopReading();  // one read only
        self->send(bucketName, regionName, uploadStream, remotePath, std::move(completion));
    });
}

void S3SinglePartUploadFileRequest::send(const std::string& bucketName, const std::optional<std::string>& regionName,
                                         const std::shared_ptr<S3UploadStream>& uploadStream,
                                         const std::string& remotePath, S3UploadCompletion completion)
{
    const S3PathAndQuery path = makePathAndQuery(bucketName, remotePath);
    const std::uint64_t size = uploadStream->size();
    std::optional<S3Bytes> body = uploadStream->read(static_cast<std::size_t>(size));
    if (!body)
        return completion(std::nullopt, S3Error::canceled());
    // A short source would be stored as a short object and reported as a success.
    if (body->size() < size)
        return completion(std::nullopt, incompleteBody());

    // Signed (the body hashed) before the lock, which cancel() takes.
    auto rest = prepareExchange("PUT", regionName, path, std::move(body), {}, nullptr);
    // Held while the PUT starts, so that a cancel either comes first and stops it,
    // or finds it running and cancels it.
    std::unique_lock lock(m_cancelMutex);
    if (m_canceled) {
        lock.unlock();
        return completion(std::nullopt, S3Error::canceled());
    }
    startExchange(std::move(rest), [uploadStream, completion = std::move(completion)](S3RestResponse response) {
        if (auto error = checkResponse(response, false))
            return completion(std::nullopt, std::move(error));
        const auto date = answerDate(response);
        if (!date)
            return completion(std::nullopt, S3Error::invalidResponse());
        completion(S3UploadFileResponse{uploadStream->size(), *date}, std::nullopt);
    });
}

void S3SinglePartUploadFileRequest::cancel()
{
    {
        std::lock_guard lock(m_cancelMutex);
        m_canceled = true;
    }
    S3Request::cancel();
}
