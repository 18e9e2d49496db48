/*
 * Produces the version 2 "Authorization" value. The string to sign joins the method, the
 * Content-MD5, Content-Type and Date headers, the sorted x-amz- headers, and the encoded path with
 * its listed sub-resources. That string is signed with HMAC-SHA1 under the secret key and returned
 * base64-encoded as "AWS key:signature". The payload hash and time arguments are ignored, and the
 * Date line is empty unless the caller supplied a "Date" header.
 */
#include "Bucketry/S3SignerV2.h"

#include <algorithm>
#include <map>

#include "Bucketry/S3Hash.h"
#include "Bucketry/S3Util.h"

namespace {

std::string headerValue(const S3Headers& headers, const std::string& name)
{
    const auto found = headers.find(name);
    // An absent or valueless header gives an empty line, so the string to sign always has the same
    // line count.
    return found == headers.end() ? std::string() : found->second.value_or("");
}

}  // namespace

S3SignerV2::S3SignerV2(std::string accessKeyID, std::string secretAccessKey, std::string regionName)
    : S3Signer(std::move(accessKeyID), std::move(secretAccessKey), std::move(regionName))
{
}

std::string S3SignerV2::canonicalizedAmzHeaders(const S3Headers& headers)
{
    // Names are lower-cased and sorted by the map. Two names that match after lowering keep the
    // value seen last.
    std::map<std::string, std::string> amz;
    for (const auto& [name, value] : headers) {
        std::string lower = lowerAscii(name);
        if (lower.starts_with("x-amz-"))
            amz[std::move(lower)] = value.value_or("");
    }
    std::string out;
    for (const auto& [name, value] : amz)
        out += name + ":" + value + "\n";
    return out;
}

std::string S3SignerV2::canonicalizedResource(const S3URL& url)
{
    // Only query keys found in SUB_RESOURCES are kept, sorted by name; a repeated key keeps its
    // last value.
    std::map<std::string, std::string> subResources;
    for (const S3URL::QueryItem& item : url.queryItems)
        if (std::find(SUB_RESOURCES.begin(), SUB_RESOURCES.end(), item.key) != SUB_RESOURCES.end())
            subResources[item.key] = item.value;

    std::string out = S3Util::uriEncode(url.path, false);
    char separator = '?';
    for (const auto& [name, value] : subResources) {
        out += separator;
        separator = '&';
        out += name;
        // A kept key with an empty value is written bare, with no "=".
        if (!value.empty())
            out += "=" + value;
    }
    return out;
}

std::string S3SignerV2::stringToSign(const S3URL& url, std::string_view httpMethod, const S3Headers& headers)
{
    std::string out(httpMethod);
    out += "\n" + headerValue(headers, "Content-MD5");
    out += "\n" + headerValue(headers, "Content-Type");
    out += "\n" + headerValue(headers, "Date");
    // Each x-amz- line ends in its own newline, so the resource follows directly after the last
    // one.
    out += "\n" + canonicalizedAmzHeaders(headers);
    out += canonicalizedResource(url);
    return out;
}

std::string S3SignerV2::signature(std::string_view stringToSign) const
{
    return base64(S3Hash::hmac_sha1(s3Bytes(m_secretAccessKey), s3Bytes(stringToSign)));
}

std::string S3SignerV2::authorization(const S3URL& url, std::string_view httpMethod, const S3Headers& headers,
                                      std::string_view, S3Date) const
{
    return "AWS " + m_accessKeyID + ":" + signature(stringToSign(url, httpMethod, headers));
}
