// Empties a bucket and deletes it. Made by the root for one of its bucket items, with
// the tree's callbacks: the execution runs once the delete was started, the
// completion (true on success) just before the caller's. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "s3storage/AmazonS3Request.h"

class S3;
class S3Bucket;

class AmazonS3DeleteBucketRequest : public AmazonS3Request {
public:
    using Execution = std::function<void(const std::shared_ptr<AmazonS3DeleteBucketRequest>&)>;
    using ItemCompletion = std::function<void(const std::shared_ptr<AmazonS3DeleteBucketRequest>&, bool)>;

    // `storageItem` is the account's root.
    AmazonS3DeleteBucketRequest(std::shared_ptr<StorageItem> storageItem, std::shared_ptr<S3> s3,
                                std::shared_ptr<S3Bucket> s3Bucket, Execution execution = {},
                                ItemCompletion completion = {});

    std::string title() const override;
    void execute(Completion completion) override;

private:
    const std::shared_ptr<S3> m_s3;
    const std::shared_ptr<S3Bucket> m_s3Bucket;
    Execution m_execution;
    ItemCompletion m_completion;
};
