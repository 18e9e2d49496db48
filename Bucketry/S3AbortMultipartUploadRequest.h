// One DELETE of an unfinished multipart upload: the storage drops the parts it
// holds for the upload ID. The multipart upload makes a fresh one for each attempt
// and retries on its own; the upload's cancel never reaches this request.
//
// Owner: a std::shared_ptr, held by the multipart upload while the DELETE runs.
// Threads: `request` on any thread; the completion runs on the exchange's
// delegate queue.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Bucketry/S3Request.h"

class S3AbortMultipartUploadRequest : public S3Request {
public:
    using S3Request::S3Request;

    // DELETE "/" + bucket + remotePath + "?uploadId=" + uploadId; the completion gets
    // the answer's error, none when the upload was aborted.
    void request(const std::string& bucketName, const std::optional<std::string>& regionName,
                 const std::string& remotePath, const std::string& uploadId,
                 std::function<void(std::optional<S3Error>)> completion);
};
