/*
 * Computes HMACs through OpenSSL's one-shot HMAC call; both public functions share one helper that
 * differs only in the digest passed.
 */
#include "Bucketry/S3Hash.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

S3Bytes hmac(const EVP_MD* digest, S3ByteView key, S3ByteView data)
{
    // Sized for the largest digest, then cut to the length HMAC reports: 32 bytes for SHA-256, 20
    // for SHA-1.
    S3Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    // An empty key still needs a valid pointer.
    static const unsigned char EMPTY = 0;
    HMAC(digest, key.empty() ? &EMPTY : key.data(), static_cast<int>(key.size()), data.data(), data.size(),
         out.data(), &length);
    out.resize(length);
    return out;
}

}  // namespace

S3Bytes S3Hash::hmac_sha256(S3ByteView key, S3ByteView data)
{
    return hmac(EVP_sha256(), key, data);
}

S3Bytes S3Hash::hmac_sha1(S3ByteView key, S3ByteView data)
{
    return hmac(EVP_sha1(), key, data);
}
