// Creates a folder (its marker object) below a folder or bucket. Made by the parent's
// createFolderRequest with the tree's callbacks: the execution runs once the creation
// was started (never for a path refused before sending), the completion (true on
// success) just before the caller's. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "s3storage/AmazonS3Request.h"

class S3Bucket;

class AmazonS3CreateFolderRequest : public AmazonS3Request {
public:
    using Execution = std::function<void(const std::shared_ptr<AmazonS3CreateFolderRequest>&)>;
    using ItemCompletion = std::function<void(const std::shared_ptr<AmazonS3CreateFolderRequest>&, bool)>;

    // `storageItem` is the parent; `remotePath` the new folder's path without a final "/".
    AmazonS3CreateFolderRequest(std::shared_ptr<StorageItem> storageItem, std::shared_ptr<S3Bucket> s3Bucket,
                                std::string remotePath, Execution execution = {}, ItemCompletion completion = {});

    // The new folder's path in the bucket.
    std::string title() const override;
    void execute(Completion completion) override;

private:
    void answered(const std::optional<StorageError>& error, Completion completion);

    const std::shared_ptr<S3Bucket> m_s3Bucket;
    const std::string m_remotePath;
    Execution m_execution;
    ItemCompletion m_completion;
};
