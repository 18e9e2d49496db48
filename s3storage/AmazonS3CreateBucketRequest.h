// Creates a bucket, in the chosen region or (none chosen) the account's. Made by the
// root's createFolderRequest with the tree's callback, which gets the new bucket (none
// on failure) just before the caller's completion. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "s3storage/AmazonS3Request.h"

class S3;
class S3Bucket;

class AmazonS3CreateBucketRequest : public AmazonS3Request {
public:
    using ItemCompletion =
        std::function<void(const std::shared_ptr<AmazonS3CreateBucketRequest>&, const std::shared_ptr<S3Bucket>&)>;

    // `storageItem` is the account's root.
    AmazonS3CreateBucketRequest(std::shared_ptr<StorageItem> storageItem, std::shared_ptr<S3> s3,
                                std::string bucketName, std::optional<std::string> bucketRegionName,
                                ItemCompletion completion = {});

    std::string title() const override;
    void execute(Completion completion) override;

private:
    const std::shared_ptr<S3> m_s3;
    const std::string m_bucketName;
    const std::optional<std::string> m_bucketRegionName;
    ItemCompletion m_completion;
};
