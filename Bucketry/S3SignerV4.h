// AWS Signature Version 4 ("AWS4-HMAC-SHA256"), one function per step so that
// each can be checked against published examples. Choices made: the payload is
// always hashed in full, every present header is signed, the canonical URI is
// encoded once with "/" kept, a repeated query name keeps its last value, and
// header values are trimmed at the ends only.
#pragma once

#include "Bucketry/S3Signer.h"

class S3SignerV4 : public S3Signer {
public:
    S3SignerV4(std::string accessKeyID, std::string secretAccessKey, std::string regionName = "us-east-1");

    struct CanonicalHeaders {
        std::string text;          // "name:value\n" per header, sorted by lower-case name
        std::string signedHeaders; // the names, ";"-joined in the same order
    };

    // The path as sent, encoded once; nothing added.
    static std::string canonicalURI(const S3URL& url);
    static std::string canonicalQueryString(const S3URL& url);
    static CanonicalHeaders canonicalHeaders(const S3Headers& headers);
    static std::string canonicalRequest(const S3URL& url, std::string_view httpMethod, const S3Headers& headers,
                                        std::string_view payloadHash);

    static std::string dateStamp(S3Date time); // "yyyyMMdd"
    std::string credentialScope(S3Date time) const;
    std::string credential(S3Date time) const;
    std::string stringToSign(S3Date time, std::string_view canonicalRequest) const;
    S3Bytes signingKey(S3Date time) const;
    std::string signature(S3Date time, std::string_view stringToSign) const;

protected:
    std::string authorization(const S3URL& url, std::string_view httpMethod, const S3Headers& headers,
                              std::string_view payloadHash, S3Date time) const override;
};
