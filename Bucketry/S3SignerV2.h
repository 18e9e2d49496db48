// AWS Signature Version 2 (HMAC-SHA1) for accounts that ask for it. The request
// time travels as "x-amz-date" among the amz headers; the Date line stays empty,
// since the framework never sends a "Date" header.
#pragma once

#include <array>

#include "Bucketry/S3Signer.h"

class S3SignerV2 : public S3Signer {
public:
    S3SignerV2(std::string accessKeyID, std::string secretAccessKey, std::string regionName = "us-east-1");

    // The query names that belong to the signed resource; matched case-sensitively.
    static constexpr std::array<std::string_view, 16> SUB_RESOURCES{
        "acl",    "lifecycle", "location", "logging",   "notification", "partNumber", "policy",   "requestPayment",
        "torrent", "uploadId", "uploads",  "versionId", "versioning",   "versions",   "website",  "delete",
    };

    // "x-amz-*" headers, names lower-cased and sorted, values as passed. Of two
    // names that differ only in case, the one later in byte order (the lower-case
    // spelling when present) gives the line.
    static std::string canonicalizedAmzHeaders(const S3Headers& headers);
    // The encoded path and the sub-resources ("?acl", "?partNumber=2&uploadId=x");
    // a repeated sub-resource keeps its last value.
    static std::string canonicalizedResource(const S3URL& url);
    static std::string stringToSign(const S3URL& url, std::string_view httpMethod, const S3Headers& headers);
    // Base64 of the HMAC-SHA1 of the string to sign: 28 characters.
    std::string signature(std::string_view stringToSign) const;

protected:
    std::string authorization(const S3URL& url, std::string_view httpMethod, const S3Headers& headers,
                              std::string_view payloadHash, S3Date time) const override;
};
