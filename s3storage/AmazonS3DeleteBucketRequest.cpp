/*
 * Deletes one bucket through the account's S3 object, naming it by the bucket's name and region.
 * execute logs the start, also to the application log at debug level, hands the delete to the
 * framework and then posts the tree's execution callback. logAnswer turns the framework's answer
 * into a storage error, which is posted to the main queue. There the tree's completion hears
 * success as a flag before the caller's completion hears the error.
 */
#include "s3storage/AmazonS3DeleteBucketRequest.h"

#include <utility>

#include "Bucketry/S3.h"
#include "Bucketry/S3Bucket.h"
#include "lib/Logger.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"

AmazonS3DeleteBucketRequest::AmazonS3DeleteBucketRequest(std::shared_ptr<StorageItem> storageItem,
                                                         std::shared_ptr<S3> s3, std::shared_ptr<S3Bucket> s3Bucket,
                                                         Execution execution, ItemCompletion completion)
    : AmazonS3Request(std::move(storageItem)),
      m_s3(std::move(s3)),
      m_s3Bucket(std::move(s3Bucket)),
      m_execution(std::move(execution)),
      m_completion(std::move(completion))
{
}

std::string AmazonS3DeleteBucketRequest::title() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageDeleteRequest,
                                          {{"@TARGET", m_s3Bucket->name()}});
}

void AmazonS3DeleteBucketRequest::execute(Completion completion)
{
    const std::string startText =
        logStart("delete bucket " + m_s3Bucket->name() + "(" + m_s3Bucket->regionName() + ")");
    applicationLog(startText, Logger::LogLevel::debug);
    const auto self = shared<AmazonS3DeleteBucketRequest>();
    m_s3Request = m_s3->deleteBucket(
        m_s3Bucket->name(), m_s3Bucket->regionName(),
        [self, startText, completion = std::move(completion)](std::optional<S3Error> s3Error) {
            const auto error = self->logAnswer(startText, s3Error);
            platform::DispatchQueue::main()->async([self, error, completion] {
                // The tree's flag is true exactly when logAnswer found no error; the caller gets
                // that error or nothing.
                if (self->m_completion)
                    self->m_completion(self, !error);
                completion(error);
            });
        });
    platform::DispatchQueue::main()->async([self] {
        if (self->m_execution)
            self->m_execution(self);
    });
}
