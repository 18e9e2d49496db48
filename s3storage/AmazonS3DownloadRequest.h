// Reads one object into a storage write stream, and ends the stream before its
// callbacks run: close after success, cancel after any failure. Made by the item
// factories with the tree's callbacks: the execution runs once the download was
// started, the completion with the outcome just before the caller's.
//
// The request runs on the main thread; the stream is written on the framework's
// network thread through a private adapter.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "s3storage/AmazonS3Request.h"

class S3Bucket;
class StorageWriteStream;

class AmazonS3DownloadRequest : public AmazonS3Request {
public:
    using Execution = std::function<void(const std::shared_ptr<AmazonS3DownloadRequest>&)>;
    using ItemCompletion =
        std::function<void(const std::shared_ptr<AmazonS3DownloadRequest>&, const std::optional<StorageError>&)>;

    // `storageItem` is the object read (for the log lines).
    AmazonS3DownloadRequest(std::shared_ptr<StorageItem> storageItem, std::shared_ptr<S3Bucket> s3Bucket,
                            std::string remotePath, std::shared_ptr<StorageWriteStream> stream, std::string streamName,
                            Execution execution = {}, ItemCompletion completion = {});

    std::string title() const override;
    void execute(Completion completion) override;

private:
    class S3DownloadStreamProxy;

    void answered(std::optional<StorageError> error, const std::string& startText, Completion completion);

    const std::shared_ptr<S3Bucket> m_s3Bucket;
    const std::string m_remotePath;
    // Held until the framework has answered.
    std::shared_ptr<StorageWriteStream> m_stream;
    const std::string m_streamName;
    Execution m_execution;
    ItemCompletion m_completion;
};
