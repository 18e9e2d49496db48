// Signs one request: adds "host", "x-amz-content-sha256", "x-amz-date" and, for a
// PUT or POST with a body, "Content-MD5", then the "Authorization" value of the
// signature version the subclass implements. A signer is made per request by
// `makeSigner`, immutable, and usable from any thread.
//
// The request time is one instant per signing; the overload that takes it lets
// published examples replay exactly.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "Bucketry/S3Info.h"
#include "Bucketry/S3Types.h"
#include "Bucketry/S3URL.h"

class S3Signer {
public:
    virtual ~S3Signer() = default;
    S3Signer(const S3Signer&) = delete;
    S3Signer& operator=(const S3Signer&) = delete;

    // A version 4 or version 2 signer; service "s3".
    static std::unique_ptr<S3Signer> makeSigner(std::string accessKeyID, std::string secretAccessKey,
                                                std::string regionName, S3SignVersion signVersion);

    // The URL unchanged and the complete header set to send. Signer headers replace
    // the caller's of the same exact name; a caller's "Authorization" is kept.
    std::pair<S3URL, S3Headers> signHeader(const S3URL& url, std::string_view httpMethod, S3ByteView body,
                                           const S3Headers& headers = {}) const;
    std::pair<S3URL, S3Headers> signHeader(const S3URL& url, std::string_view httpMethod, S3ByteView body,
                                           const S3Headers& headers, S3Date time) const;

    static S3Bytes sha256(S3ByteView data);
    static S3Bytes md5(S3ByteView data);
    static std::string hexString(S3ByteView data);  // lower case, two digits per byte
    static std::string base64(S3ByteView data);     // standard alphabet, padded, one line
    static std::string amzDate(S3Date time);        // "yyyyMMdd'T'HHmmss'Z'" in UTC
    // The "host" value: the port only when it is not the scheme's default.
    static std::string hostValue(const S3URL& url);

    const std::string& accessKeyID() const { return m_accessKeyID; }
    const std::string& regionName() const { return m_regionName; }
    const std::string& serviceName() const { return m_serviceName; }

protected:
    S3Signer(std::string accessKeyID, std::string secretAccessKey, std::string regionName);

    // The "Authorization" value over the completed headers. `payloadHash` is the
    // body's SHA-256 in hex, as "x-amz-content-sha256" carries it.
    virtual std::string authorization(const S3URL& url, std::string_view httpMethod, const S3Headers& headers,
                                      std::string_view payloadHash, S3Date time) const;

    static std::string lowerAscii(std::string_view text);

    const std::string m_accessKeyID;
    const std::string m_secretAccessKey;
    const std::string m_regionName;
    const std::string m_serviceName = "s3";
};
