#include "s3storage/AmazonS3CreateBucketRequest.h"

#include <utility>

#include "Bucketry/S3.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"

AmazonS3CreateBucketRequest::AmazonS3CreateBucketRequest(std::shared_ptr<StorageItem> storageItem,
                                                         std::shared_ptr<S3> s3, std::string bucketName,
                                                         std::optional<std::string> bucketRegionName,
                                                         ItemCompletion completion)
    : AmazonS3Request(std::move(storageItem)),
      m_s3(std::move(s3)),
      m_bucketName(std::move(bucketName)),
      m_bucketRegionName(std::move(bucketRegionName)),
      m_completion(std::move(completion))
{
}

std::string AmazonS3CreateBucketRequest::title() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageCreateFolderRequest,
                                          {{"@SRC", m_bucketName}});
}

void AmazonS3CreateBucketRequest::execute(Completion completion)
{
    const std::string startText =
        logStart("create bucket " + m_bucketName + "(" + m_bucketRegionName.value_or("default-region") + ")");
    const auto self = shared<AmazonS3CreateBucketRequest>();
    m_s3Request = m_s3->createBucket(
        m_bucketName, m_bucketRegionName,
        [self, startText, completion = std::move(completion)](std::shared_ptr<S3Bucket> s3Bucket,
                                                              std::optional<S3Error> s3Error) {
            const auto error = self->logAnswer(startText, s3Error);
            if (error)
                s3Bucket.reset();
            platform::DispatchQueue::main()->async([self, s3Bucket, error, completion] {
                if (self->m_completion)
                    self->m_completion(self, s3Bucket);
                completion(error);
            });
        });
}
