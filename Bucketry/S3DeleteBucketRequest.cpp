/*
 * Deletes a bucket in two steps: start() runs a folder processor over "/" to empty it, and the
 * processor's completion moves to the main queue to call request(). request() then sends the
 * bucket's DELETE, unless the emptying failed or a cancel came in between. m_stepMutex guards the
 * processor pointer and the cancel flag, so cancel() either reaches the running processor or is
 * seen by request() before the DELETE goes out.
 */
#include "Bucketry/S3DeleteBucketRequest.h"

#include <mutex>
#include <utility>

#include "platform/Dispatch.h"

void S3DeleteBucketRequest::start(const std::string& bucketName, const std::optional<std::string>& regionName,
                                  Completion completion)
{
    auto processor = std::make_shared<S3DeleteFolderProcessor>(s3Info());
    auto self = std::static_pointer_cast<S3DeleteBucketRequest>(shared_from_this());
    // The lock is held while the processor starts, so a cancel from another thread waits until the
    // processor is stored and can then cancel it.
    std::lock_guard lock(m_stepMutex);
    m_deleteFolderProcessor = processor;
    processor->request(bucketName, regionName, "/",
                       [self, bucketName, regionName, completion = std::move(completion)](std::optional<S3Error> error) {
                           // This keeps request() off the processor's calling queue, which can be
                           // a listing page's delegate queue.
                           platform::DispatchQueue::main()->async([self, error, bucketName, regionName, completion] {
                               self->request(error, bucketName, regionName, completion);
                           });
                       });
}

void S3DeleteBucketRequest::request(std::optional<S3Error> processorError, const std::string& bucketName,
                                    const std::optional<std::string>& regionName, Completion completion)
{
    std::unique_lock lock(m_stepMutex);
    m_deleteFolderProcessor.reset();
    // A cancel that came after the bucket was emptied still keeps the bucket.
    if (!processorError && m_canceled)
        processorError = S3Error::canceled();
    if (processorError) {
        // The completion runs without the step mutex held.
        lock.unlock();
        return completion(std::move(processorError));
    }
    S3Request::request("DELETE", regionName, makePathAndQuery(bucketName, ""), std::nullopt, {}, nullptr,
                       [completion = std::move(completion)](S3RestResponse response) {
                           auto error = checkResponse(response, false);
                           platform::DispatchQueue::main()->async(
                               [completion, error = std::move(error)] { completion(error); });
                       });
}

void S3DeleteBucketRequest::cancel()
{
    std::lock_guard lock(m_stepMutex);
    m_canceled = true;
    S3Request::cancel();
    if (m_deleteFolderProcessor)
        m_deleteFolderProcessor->cancel();
}
