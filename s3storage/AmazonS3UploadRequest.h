// Stores a storage read stream as one object: one PUT up to 10 MiB, a multipart
// upload above. It never ends its stream, which stays with whoever made it. Made by
// a folder's or bucket's uploadRequest with the tree's callbacks: the execution runs
// once the upload was started (never for a path refused before sending), the
// completion with the framework's answer (none on failure) just before the caller's.
//
// The request runs on the main thread; the stream is read on the framework's worker
// threads through a private adapter.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Bucketry/S3UploadFileResponse.h"
#include "s3storage/AmazonS3Request.h"

class S3Bucket;
class StorageReadStream;

class AmazonS3UploadRequest : public AmazonS3Request {
public:
    using Execution = std::function<void(const std::shared_ptr<AmazonS3UploadRequest>&)>;
    using ItemCompletion =
        std::function<void(const std::shared_ptr<AmazonS3UploadRequest>&, const std::optional<S3UploadFileResponse>&,
                           const std::optional<StorageError>&)>;

    // `storageItem` is the folder or bucket that receives the object.
    AmazonS3UploadRequest(std::shared_ptr<StorageItem> storageItem, std::shared_ptr<S3Bucket> s3Bucket,
                          std::shared_ptr<StorageReadStream> stream, std::string streamName, std::string remotePath,
                          Execution execution = {}, ItemCompletion completion = {});

    std::string title() const override;
    void execute(Completion completion) override;

    // The framework upload once started, for the new item's progress.
    const std::shared_ptr<S3Request>& s3Request() const { return m_s3Request; }

private:
    class S3UploadStreamProxy;

    void answered(std::optional<S3UploadFileResponse> response, const std::optional<StorageError>& error,
                  Completion completion);

    const std::shared_ptr<S3Bucket> m_s3Bucket;
    const std::shared_ptr<StorageReadStream> m_stream;
    const std::string m_streamName;
    const std::string m_remotePath;
    Execution m_execution;
    ItemCompletion m_completion;
};
