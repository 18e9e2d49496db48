// Reads an object's access control list (GET ?acl). Held by shared_ptr; the
// completion runs once, on the exchange's delegate queue, with exactly one of the
// list and the error.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Bucketry/S3ACL.h"
#include "Bucketry/S3Error.h"
#include "Bucketry/S3Request.h"

class S3GetObjectACLRequest : public S3Request {
public:
    using S3Request::S3Request;
    using Completion = std::function<void(std::shared_ptr<const S3ACL>, std::optional<S3Error>)>;

    // `remotePath` is "/" and the object's key.
    void request(const std::string& bucketName, const std::optional<std::string>& regionName,
                 const std::string& remotePath, Completion completion);
};
