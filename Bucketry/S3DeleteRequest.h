// Deletes one object with a DELETE. Any 2xx answer (204 included) is success.
// Held by shared_ptr; the completion runs once, on the exchange's delegate queue.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Bucketry/S3Error.h"
#include "Bucketry/S3Request.h"

class S3DeleteRequest : public S3Request {
public:
    using S3Request::S3Request;
    using Completion = std::function<void(std::optional<S3Error>)>;

    // `remotePath` is "/" and the object's key. A path that names no key would
    // address the bucket itself, so it fails without sending anything.
    void request(const std::string& bucketName, const std::optional<std::string>& regionName,
                 const std::string& remotePath, Completion completion);
};
