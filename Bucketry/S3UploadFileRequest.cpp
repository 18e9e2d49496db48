/*
 * Checks the inputs and picks the single PUT or the multipart strategy by the source's size. It
 * stores the strategy under a mutex and hands the request on. cancel and progress copy the pointer
 * under the lock and call the strategy after releasing it.
 */
#include "Bucketry/S3UploadFileRequest.h"

#include <utility>

#include "Bucketry/S3MultiPartUploadFileRequest.h"
#include "Bucketry/S3SinglePartUploadFileRequest.h"

void S3UploadFileRequest::request(const std::string& bucketName, const std::optional<std::string>& regionName,
                                  std::shared_ptr<S3UploadStream> uploadStream, const std::string& remotePath,
                                  S3UploadCompletion completion)
{
    if (!uploadStream || !isObjectPath(remotePath)) {
        // Only whether a stream was given is captured, to choose the message: a stream with a bad
        // path gets "The remote path names no object."
        return failBeforeSending([completion = std::move(completion), stream = uploadStream != nullptr] {
            completion(std::nullopt,
                       S3Error::invalidArgument(stream ? "The remote path names no object." : "No upload stream."));
        });
    }
    const std::uint64_t size = uploadStream->size();
    // More than S3 takes in one object: refused before anything is sent.
    if (!S3PartUploadFileRequest::partSizeFor(size)) {
        return failBeforeSending(
            [completion = std::move(completion)] { completion(std::nullopt, S3PartUploadFileRequest::entityTooLarge()); });
    }
    std::shared_ptr<S3PartUploadFileRequest> partRequest;
    // A source of exactly PART_SIZE bytes goes as one PUT; one byte more goes multipart.
    if (size <= S3PartUploadFileRequest::PART_SIZE)
        partRequest = std::make_shared<S3SinglePartUploadFileRequest>(s3Info());
    else
        partRequest = std::make_shared<S3MultiPartUploadFileRequest>(s3Info());
    {
        // Stored before the strategy starts, so a cancel that arrives while it starts reaches it.
        std::lock_guard lock(m_partRequestMutex);
        m_partRequest = partRequest;
    }
    partRequest->request(bucketName, regionName, std::move(uploadStream), remotePath, std::move(completion));
}

void S3UploadFileRequest::cancel()
{
    std::shared_ptr<S3PartUploadFileRequest> partRequest;
    {
        std::lock_guard lock(m_partRequestMutex);
        partRequest = m_partRequest;
    }
    // Before request there is no strategy, and a cancel does nothing.
    if (partRequest)
        partRequest->cancel();
}

std::optional<S3Progress> S3UploadFileRequest::progress() const
{
    std::shared_ptr<S3PartUploadFileRequest> partRequest;
    {
        std::lock_guard lock(m_partRequestMutex);
        partRequest = m_partRequest;
    }
    if (!partRequest)
        return S3Progress{0.0};
    return partRequest->progress();
}
