// Deletes an object, or a folder with everything below it (a path ending in "/").
// Made by an object's or folder's deleteRequest with the tree's callbacks: the
// execution runs once the delete was started, the completion with the outcome just
// before the caller's. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "s3storage/AmazonS3Request.h"

class S3Bucket;

class AmazonS3DeleteRequest : public AmazonS3Request {
public:
    using Execution = std::function<void(const std::shared_ptr<AmazonS3DeleteRequest>&)>;
    using ItemCompletion =
        std::function<void(const std::shared_ptr<AmazonS3DeleteRequest>&, const std::optional<StorageError>&)>;

    AmazonS3DeleteRequest(std::shared_ptr<StorageItem> storageItem, std::shared_ptr<S3Bucket> s3Bucket,
                          std::string remotePath, Execution execution = {}, ItemCompletion completion = {});

    // The item's path, without a folder's trailing "/".
    std::string title() const override;
    void execute(Completion completion) override;

protected:
    // The text of the start and failure lines.
    virtual std::string startText() const;
    // Starts the framework work for a path that names an object or a folder; its
    // answer goes to answered() on the main thread.
    virtual std::shared_ptr<S3Request> startDelete(const std::string& startText, const Completion& completion);
    // The tree's completion, then the caller's, in a later turn of the main queue.
    void answered(const std::optional<StorageError>& error, Completion completion);

    const std::shared_ptr<S3Bucket> m_s3Bucket;
    const std::string m_remotePath;
    Execution m_execution;
    ItemCompletion m_completion;
};
