// HMAC with SHA-256 and SHA-1 (RFC 2104), as every signature step computes it.
// Stateless; any thread.
#pragma once

#include "Bucketry/S3Types.h"

class S3Hash {
public:
    static S3Bytes hmac_sha256(S3ByteView key, S3ByteView data); // 32 bytes
    static S3Bytes hmac_sha1(S3ByteView key, S3ByteView data);   // 20 bytes
};
