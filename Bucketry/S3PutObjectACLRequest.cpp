/*
 * Replaces an object's access control list with one PUT ?acl. Before sending, it checks that the
 * path names an object and that the list's XML is valid UTF-8; if either check fails, the
 * completion gets the error and nothing is sent.
 */
#include "Bucketry/S3PutObjectACLRequest.h"

#include <cstdint>
#include <unicode/utf8.h>
#include <utility>


namespace {

bool isUtf8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        // U8_NEXT moves i past one code point and sets c negative for an ill-formed sequence, so a
        // single bad sequence fails the whole text.
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

}  // namespace

void S3PutObjectACLRequest::put(const std::string& bucketName, const std::optional<std::string>& regionName,
                                const std::string& remotePath, const S3ACL& acl, Completion completion)
{
    if (!isObjectPath(remotePath)) {
        return failBeforeSending([completion = std::move(completion)] {
            completion(S3Error::invalidArgument("The remote path names no object."));
        });
    }
    const std::string body = acl.xmlBody();
    if (!isUtf8(body))
        return failBeforeSending([completion = std::move(completion)] { completion(S3Error::invalidXml()); });
    const S3Headers headers{{"Content-Type", "application/xml"}};
    // The "acl" entry has no value, so the query is written as the key alone.
    S3Request::request("PUT", regionName, makePathAndQuery(bucketName, remotePath, {{"acl", std::nullopt}}),
                       S3Bytes(body.begin(), body.end()), headers, nullptr,
                       [completion = std::move(completion)](S3RestResponse response) {
                           completion(checkResponse(response, false));
                       });
}
