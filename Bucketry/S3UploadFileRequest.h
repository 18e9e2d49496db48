// The request that every upload runs: by the source's size it picks one PUT (up
// to 10 MiB) or the multipart upload, starts it and answers progress and cancel
// for it. It never runs an exchange of its own.
//
// Owner: a std::shared_ptr, made by the bucket and handed to the caller, who may
// drop it; the strategy it started keeps itself alive until its completion.
// Threads: `request` once, on any thread; `cancel` and `progress` from any thread.
// The completion runs on an exchange's delegate queue, on the upload's reader
// thread when the source fails before anything is sent, or on a global queue when
// the inputs are refused (no stream, a path without "/" and a key, a source over
// 5 TiB); never on the caller's thread, and never moved to the main queue here
// (`S3Bucket` does that). `m_partRequestMutex` guards only the pointer and is never
// held while the strategy is called.
#pragma once

#include <memory>
#include <mutex>

#include "Bucketry/S3PartUploadFileRequest.h"

class S3UploadFileRequest : public S3Request {
public:
    using S3Request::S3Request;

    // Starts the upload of `uploadStream` to `remotePath` ("/" + key) and returns at once.
    // Bad inputs fail through the completion with "InvalidArgument", nothing sent.
    void request(const std::string& bucketName, const std::optional<std::string>& regionName,
                 std::shared_ptr<S3UploadStream> uploadStream, const std::string& remotePath,
                 S3UploadCompletion completion);

    // Before `request`: nothing. Then the strategy's cancel; a cancel that comes
    // while the source is read is kept and stops the upload before its next send.
    void cancel() override;
    // 0 before `request`; the multipart upload's progress; or the single PUT's,
    // which is absent while its source is read.
    std::optional<S3Progress> progress() const override;

private:
    mutable std::mutex m_partRequestMutex;  // guards the field below
    std::shared_ptr<S3PartUploadFileRequest> m_partRequest;
};
