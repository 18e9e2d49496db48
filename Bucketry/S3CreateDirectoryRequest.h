// Folder creation: PUT of an empty object whose key is the folder path and "/".
//
// Owner: std::shared_ptr, made with std::make_shared; the running exchange keeps it
// alive. The completion runs once, on the exchange's delegate queue.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Bucketry/S3Request.h"

class S3CreateDirectoryRequest : public S3Request {
public:
    using Completion = std::function<void(std::optional<S3Error>)>;

    using S3Request::S3Request;

    // `remotePath`: "/" and the folder's key without its trailing "/"; one is
    // always appended, so a path that has one already gets a second.
    void request(const std::string& bucketName, const std::string& regionName, const std::string& remotePath,
                 Completion completion);
};
