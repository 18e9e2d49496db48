// The connection record of one account. The service object builds it once;
// every bucket, request and exchange keeps its own copy and never changes it,
// so new settings need a new service object. A plain value; any thread.
//
// The secret lives in memory only: the stream form below hides it, so a record
// put into a log line or a test failure never shows it.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

// Which request signature the exchanges carry. The service class names it
// `S3::SignVersion`; it lives here so the record needs nothing above it.
enum class S3SignVersion { v4, v2 };

struct S3Info {
    bool isCompatible = false;     // an S3-compatible service rather than Amazon S3
    std::string accessKeyID;
    std::string secretAccessKey;
    bool useSecure = true;         // "https", else "http"
    std::string endPoint;          // host name only: no scheme, port or path
    std::optional<int> port;       // absent: the scheme's default
    std::string regionName;
    S3SignVersion signVersion = S3SignVersion::v4;

    // Every field but the secret, which shows as "<hidden>" when set.
    std::string description() const;

    bool operator==(const S3Info&) const = default;
};

std::ostream& operator<<(std::ostream& out, const S3Info& info);
