#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Bucketry/S3ACL.h"
#include "Bucketry/S3Error.h"
#include "Bucketry/S3Request.h"

// Writes an object's access control list (PUT ?acl). Held by shared_ptr; the
// completion runs once, on the exchange's delegate queue (on the main queue when
// the list cannot be written and nothing was sent).
class S3PutObjectACLRequest : public S3Request {
public:
    using S3Request::S3Request;
    using Completion = std::function<void(std::optional<S3Error>)>;

    void put(const std::string& bucketName, const std::optional<std::string>& regionName,
             const std::string& remotePath, const S3ACL& acl, Completion completion);
};
