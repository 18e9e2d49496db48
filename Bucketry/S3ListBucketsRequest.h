// The account's bucket list: one GET of the service root "/", sent to the
// account's endpoint and signed for the account's region.
//
// Owner: std::shared_ptr, made with std::make_shared; the running exchange keeps it
// alive. The completion runs once, on the exchange's delegate queue.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Bucketry/S3Request.h"

class S3ListBucketsRequest : public S3Request {
public:
    struct BucketInfo {
        std::string name;
        std::optional<S3Date> creation;  // absent when the text does not read as a date

        bool operator==(const BucketInfo&) const = default;
    };
    // After an error the list is empty.
    using Completion = std::function<void(std::vector<BucketInfo>, std::optional<S3Error>)>;

    using S3Request::S3Request;

    void request(Completion completion);

    // A "ListAllMyBucketsResult" document into its entries, in document order. A
    // bucket without "Name" or "CreationDate" spoils the whole list ("InvalidXml").
    static std::variant<std::vector<BucketInfo>, S3Error> parse(S3ByteView body);
};
