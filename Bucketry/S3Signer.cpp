/*
 * Base of the request signers. `signHeader` copies the caller's headers and adds host, payload
 * hash, request time and, for a PUT or POST with a body, Content-MD5. It then asks the virtual
 * `authorization` for the signature over that set and returns the result with the URL unchanged.
 * `makeSigner` chooses the V2 or V4 subclass. The static hashing, hex, base64, date and host
 * helpers use OpenSSL's EVP calls and the C time functions, and the subclasses share them.
 */
#include "Bucketry/S3Signer.h"

#include <ctime>
#include <openssl/evp.h>

#include "Bucketry/S3SignerV2.h"
#include "Bucketry/S3SignerV4.h"

namespace {

S3Bytes digest(const EVP_MD* md, S3ByteView data)
{
    // The buffer is sized for the largest digest, then trimmed to the real length: 32 bytes for
    // SHA-256, 16 for MD5.
    S3Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr);
    out.resize(length);
    return out;
}

}  // namespace

S3Signer::S3Signer(std::string accessKeyID, std::string secretAccessKey, std::string regionName)
    : m_accessKeyID(std::move(accessKeyID)),
      m_secretAccessKey(std::move(secretAccessKey)),
      m_regionName(std::move(regionName))
{
}

std::unique_ptr<S3Signer> S3Signer::makeSigner(std::string accessKeyID, std::string secretAccessKey,
                                               std::string regionName, S3SignVersion signVersion)
{
    // Every version other than v2 gets the V4 signer.
    if (signVersion == S3SignVersion::v2)
        return std::make_unique<S3SignerV2>(std::move(accessKeyID), std::move(secretAccessKey), std::move(regionName));
    return std::make_unique<S3SignerV4>(std::move(accessKeyID), std::move(secretAccessKey), std::move(regionName));
}

std::pair<S3URL, S3Headers> S3Signer::signHeader(const S3URL& url, std::string_view httpMethod, S3ByteView body,
                                                 const S3Headers& headers) const
{
    // The clock is read once, so "x-amz-date" and the signature share the same instant.
    return signHeader(url, httpMethod, body, headers, std::chrono::system_clock::now());
}

std::pair<S3URL, S3Headers> S3Signer::signHeader(const S3URL& url, std::string_view httpMethod, S3ByteView body,
                                                 const S3Headers& headers, S3Date time) const
{
    S3Headers working = headers;
    // "Authorization" is never among what is signed.
    working.erase("Authorization");

    // These assignments replace caller headers with exactly the same key; a caller's "x-amz-date",
    // for example, is overwritten.
    working["host"] = hostValue(url);
    const std::string payloadHash = hexString(sha256(body));
    working["x-amz-content-sha256"] = payloadHash;
    working["x-amz-date"] = amzDate(time);
    // A GET with a body gets no Content-MD5, and neither does a PUT with an empty body.
    if ((httpMethod == "PUT" || httpMethod == "POST") && !body.empty())
        working["Content-MD5"] = base64(md5(body));

    std::string value = authorization(url, httpMethod, working, payloadHash, time);
    // The signature is computed either way, but a caller's own Authorization wins over it.
    if (const auto caller = headers.find("Authorization"); caller != headers.end())
        working["Authorization"] = caller->second;
    else
        working["Authorization"] = std::move(value);
    return {url, std::move(working)};
}

std::string S3Signer::authorization(const S3URL&, std::string_view, const S3Headers&, std::string_view, S3Date) const
{
    // The base returns an empty value, so a subclass that does not override this sends an empty
    // "Authorization".
    return {};
}

S3Bytes S3Signer::sha256(S3ByteView data)
{
    return digest(EVP_sha256(), data);
}

S3Bytes S3Signer::md5(S3ByteView data)
{
    return digest(EVP_md5(), data);
}

std::string S3Signer::hexString(S3ByteView data)
{
    // Each byte becomes two lower-case digits, high nibble first: 0x3F becomes "3f".
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (const std::uint8_t byte : data) {
        out += HEX[byte >> 4];
        out += HEX[byte & 0xF];
    }
    return out;
}

std::string S3Signer::base64(S3ByteView data)
{
    // Four characters per started group of three bytes: 5 bytes give 8 characters.
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                                       static_cast<int>(data.size()));
    out.resize(length < 0 ? 0 : static_cast<size_t>(length));
    return out;
}

std::string S3Signer::amzDate(S3Date time)
{
    // Floored to whole seconds and broken down in UTC by `gmtime_r`, giving text such as
    // "20130524T000000Z".
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(time));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(text, length);
}

std::string S3Signer::lowerAscii(std::string_view text)
{
    // Lowers only ASCII letters, independent of the locale.
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string S3Signer::hostValue(const S3URL& url)
{
    // https on 443 or http on 80 gives the bare host, http on 9000 gives "host:9000", and a URL
    // with no port gives the bare host.
    if (!url.port || (url.scheme == "http" && *url.port == 80) || (url.scheme == "https" && *url.port == 443))
        return url.host;
    return url.host + ":" + std::to_string(*url.port);
}
