/*
 * Builds the value of the SigV4 Authorization header in steps. The canonical request joins the
 * method, the encoded path, the sorted query and every header, and the string to sign carries that
 * request's SHA-256 in hex. The signature is the hex HMAC-SHA256 of the string to sign under a key
 * chained from the secret through the day, region, service and terminator. The static steps read
 * only the request; the member steps also read the access key, secret, region and service name
 * held by the signer.
 */
#include "Bucketry/S3SignerV4.h"

#include <algorithm>
#include <map>
#include <vector>

#include "Bucketry/S3Hash.h"
#include "Bucketry/S3Util.h"

namespace {

constexpr std::string_view ALGORITHM = "AWS4-HMAC-SHA256";
constexpr std::string_view TERMINATOR = "aws4_request";

// Tab and the Unicode space separators, in UTF-8.
constexpr std::string_view BLANKS[] = {
    "\t", " ", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
    "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000",
};

// Byte length of the first blank the text starts with, or 0; a multi-byte blank matches only as
// its whole UTF-8 sequence, and 0 ends the trimming loop.
size_t leadingBlank(std::string_view text)
{
    for (const std::string_view blank : BLANKS)
        if (text.starts_with(blank))
            return blank.size();
    return 0;
}

size_t trailingBlank(std::string_view text)
{
    for (const std::string_view blank : BLANKS)
        if (text.ends_with(blank))
            return blank.size();
    return 0;
}

// Blanks go from both ends; line breaks and inner runs stay.
std::string trimBlanks(std::string_view text)
{
    while (const size_t n = leadingBlank(text))
        text.remove_prefix(n);
    while (const size_t n = trailingBlank(text))
        text.remove_suffix(n);
    return std::string(text);
}

// The text's bytes are the message; the key may be any bytes, including an earlier HMAC.
S3Bytes hmacText(S3ByteView key, std::string_view text)
{
    return S3Hash::hmac_sha256(key, s3Bytes(text));
}

}  // namespace

S3SignerV4::S3SignerV4(std::string accessKeyID, std::string secretAccessKey, std::string regionName)
    : S3Signer(std::move(accessKeyID), std::move(secretAccessKey), std::move(regionName))
{
}

std::string S3SignerV4::canonicalURI(const S3URL& url)
{
    // The path exactly as it goes on the wire. Nothing is added from the text form:
    // a key such as "d/?x" puts "/?" into it without the path ending in "/".
    return S3Util::uriEncode(url.path, false);
}

std::string S3SignerV4::canonicalQueryString(const S3URL& url)
{
    // A later item of the same name replaces an earlier one.
    std::map<std::string, std::optional<std::string>> latest;
    // A bare key is kept as no value and then encoded as an empty one, so "?uploads" signs as
    // "uploads=". "?b=2&a=1&b=3" gives "a=1&b=3".
    for (const S3URL::QueryItem& item : url.queryItems)
        latest[item.key] = item.noEqual ? std::nullopt : std::optional<std::string>(item.value);

    std::vector<std::pair<std::string, std::string>> encoded;
    encoded.reserve(latest.size());
    for (const auto& [name, value] : latest)
        encoded.emplace_back(S3Util::uriEncode(name, true), S3Util::uriEncode(value.value_or(""), true));
    // Sorted again after encoding because encoding can change the order: raw "a\xC3" sorts after
    // "az", but encoded "a%C3" sorts before it.
    std::sort(encoded.begin(), encoded.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    std::string out;
    for (const auto& [name, value] : encoded) {
        // No '&' before the first pair; a URL without query items gives "".
        if (!out.empty())
            out += '&';
        out += name + "=" + value;
    }
    return out;
}

S3SignerV4::CanonicalHeaders S3SignerV4::canonicalHeaders(const S3Headers& headers)
{
    std::vector<std::pair<std::string, std::string>> lines;
    lines.reserve(headers.size());
    // Names that differ only in case become equal lines; stable_sort keeps them in the map's byte
    // order ("Host" before "host"), and both are signed.
    for (const auto& [name, value] : headers)
        lines.emplace_back(lowerAscii(name), trimBlanks(value.value_or("")));
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    CanonicalHeaders out;
    for (const auto& [name, value] : lines) {
        // Every line ends with "\n", so the "\n" that canonicalRequest adds after the text leaves
        // a blank line before the signed-header list.
        out.text += name + ":" + value + "\n";
        if (!out.signedHeaders.empty())
            out.signedHeaders += ';';
        out.signedHeaders += name;
    }
    return out;
}

std::string S3SignerV4::canonicalRequest(const S3URL& url, std::string_view httpMethod, const S3Headers& headers,
                                         std::string_view payloadHash)
{
    const CanonicalHeaders canonical = canonicalHeaders(headers);
    // Six parts joined by "\n"; the payload hash goes last, with no newline after it.
    std::string out(httpMethod);
    out += "\n" + canonicalURI(url);
    out += "\n" + canonicalQueryString(url);
    out += "\n" + canonical.text;
    out += "\n" + canonical.signedHeaders;
    out += "\n";
    out += payloadHash;
    return out;
}

std::string S3SignerV4::dateStamp(S3Date time)
{
    // The first eight characters of the amzDate text, the "yyyyMMdd" day.
    return amzDate(time).substr(0, 8);
}

std::string S3SignerV4::credentialScope(S3Date time) const
{
    // For example "yyyyMMdd/us-east-1/<service>/aws4_request"; the same text goes into the
    // credential and the string to sign.
    return dateStamp(time) + "/" + m_regionName + "/" + m_serviceName + "/" + std::string(TERMINATOR);
}

std::string S3SignerV4::credential(S3Date time) const
{
    return m_accessKeyID + "/" + credentialScope(time);
}

std::string S3SignerV4::stringToSign(S3Date time, std::string_view canonicalRequest) const
{
    std::string out(ALGORITHM);
    out += "\n" + amzDate(time);
    out += "\n" + credentialScope(time);
    // Four lines with no trailing newline; the last is the canonical request's SHA-256 as hex.
    out += "\n" + hexString(sha256(s3Bytes(canonicalRequest)));
    return out;
}

S3Bytes S3SignerV4::signingKey(S3Date time) const
{
    // Each HMAC output becomes the next key, in the order day, region, service, terminator; the
    // key depends on the day only, not the time of day.
    const std::string secret = "AWS4" + m_secretAccessKey;
    S3Bytes key = hmacText(s3Bytes(secret), dateStamp(time));
    key = hmacText(key, m_regionName);
    key = hmacText(key, m_serviceName);
    return hmacText(key, TERMINATOR);
}

std::string S3SignerV4::signature(S3Date time, std::string_view stringToSign) const
{
    // Hex of a 32-byte HMAC: 64 characters.
    return hexString(hmacText(signingKey(time), stringToSign));
}

std::string S3SignerV4::authorization(const S3URL& url, std::string_view httpMethod, const S3Headers& headers,
                                      std::string_view payloadHash, S3Date time) const
{
    const std::string request = canonicalRequest(url, httpMethod, headers, payloadHash);
    // Recomputed from the same headers, so the list matches the one inside the canonical request.
    const std::string signedHeaders = canonicalHeaders(headers).signedHeaders;
    // "AWS4-HMAC-SHA256 Credential=<key>/<scope>,SignedHeaders=a;b,Signature=<hex>", with no space
    // after the commas.
    return std::string(ALGORITHM) + " Credential=" + credential(time) + ",SignedHeaders=" + signedHeaders
        + ",Signature=" + signature(time, stringToSign(time, request));
}
