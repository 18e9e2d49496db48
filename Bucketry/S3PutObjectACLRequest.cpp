#include "Bucketry/S3PutObjectACLRequest.h"

#include <cstdint>
#include <unicode/utf8.h>
#include <utility>

#include "platform/Dispatch.h"

namespace {

bool isUtf8(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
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
    const std::string body = acl.xmlBody();
    if (!isUtf8(body)) {
        platform::DispatchQueue::main()->async(
            [completion = std::move(completion)] { completion(S3Error::invalidXml()); });
        return;
    }
    const S3Headers headers{{"Content-Type", "application/xml"}};
    S3Request::request("PUT", regionName, makePathAndQuery(bucketName, remotePath, {{"acl", std::nullopt}}),
                       S3Bytes(body.begin(), body.end()), headers, nullptr,
                       [completion = std::move(completion)](S3RestResponse response) {
                           completion(checkResponse(response, false));
                       });
}
