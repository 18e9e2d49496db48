// The region of one bucket: GET "/<bucket>?location=", sent to the account's
// endpoint and signed for the account's region (the bucket's own region is what
// it asks for).
//
// Owner: std::shared_ptr, made with std::make_shared; the running exchange keeps it
// alive. The completion runs once, on the exchange's delegate queue.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "Bucketry/S3Request.h"

class S3GetBucketLocationRequest : public S3Request {
public:
    // The region, or none and the error.
    using Completion = std::function<void(std::optional<std::string>, std::optional<S3Error>)>;

    using S3Request::S3Request;

    void request(const std::string& bucketName, Completion completion);

    // A "LocationConstraint" document into a region code. The empty constraint is
    // "us-east-1"; the legacy "EU" is "eu-west-1", the region it names.
    static std::variant<std::string, S3Error> parse(S3ByteView body);
};
