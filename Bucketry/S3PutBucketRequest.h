// Bucket creation: PUT "/<bucket>" with a location constraint naming the region,
// sent to the host of that region.
//
// Owner: std::shared_ptr, made with std::make_shared; the running exchange keeps it
// alive. The completion runs once, on the exchange's delegate queue.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Bucketry/S3Request.h"

class S3PutBucketRequest : public S3Request {
public:
    // The region the bucket was asked for, and the error when it was not made.
    using Completion = std::function<void(std::string regionName, std::optional<S3Error>)>;

    using S3Request::S3Request;

    // `regionName` absent: the account's region.
    void request(const std::string& bucketName, const std::optional<std::string>& regionName, Completion completion);

    // The "CreateBucketConfiguration" document for a region; none for "us-east-1",
    // which S3 serves without a constraint and refuses when one names it.
    static std::optional<S3Bytes> body(std::string_view regionName);
};
