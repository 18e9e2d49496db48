// Deletes a bucket: a folder processor over the whole bucket empties it first,
// then a DELETE removes the bucket. When the emptying fails or is cancelled, the
// bucket is not deleted.
//
// Held by shared_ptr. `progress()` is absent while the bucket is emptied, then that
// of the DELETE. `cancel()` comes from the main thread. The completion runs once,
// on the main queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Bucketry/S3DeleteFolderProcessor.h"
#include "Bucketry/S3Error.h"
#include "Bucketry/S3Mutex.h"
#include "Bucketry/S3Request.h"

class S3DeleteBucketRequest : public S3Request {
public:
    using S3Request::S3Request;
    using Completion = std::function<void(std::optional<S3Error>)>;

    // Makes the processor from this request's settings and starts the emptying.
    void start(const std::string& bucketName, const std::optional<std::string>& regionName, Completion completion);
    // The continuation after the emptying, on the main queue: deletes the bucket
    // unless the processor reported an error (or the request was cancelled).
    void request(std::optional<S3Error> processorError, const std::string& bucketName,
                 const std::optional<std::string>& regionName, Completion completion);

    void cancel() override;

private:
    S3Mutex m_stepMutex;  // guards the two fields below; taken before the processor's lock
    std::shared_ptr<S3DeleteFolderProcessor> m_deleteFolderProcessor;  // while the bucket is emptied
    bool m_canceled = false;
};
