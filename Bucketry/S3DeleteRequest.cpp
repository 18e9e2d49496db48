#include "Bucketry/S3DeleteRequest.h"

#include <utility>

#include "platform/Dispatch.h"

namespace {

// S3's own code for a request argument it cannot use.
constexpr std::string_view CODE_INVALID_ARGUMENT = "InvalidArgument";

}  // namespace

void S3DeleteRequest::request(const std::string& bucketName, const std::optional<std::string>& regionName,
                              const std::string& remotePath, Completion completion)
{
    if (remotePath.size() < 2 || remotePath.front() != '/') {
        platform::DispatchQueue::global()->async([completion = std::move(completion)] {
            completion(S3Error(CODE_INVALID_ARGUMENT, "The remote path names no object."));
        });
        return;
    }
    S3Request::request("DELETE", regionName, makePathAndQuery(bucketName, remotePath), std::nullopt, {}, nullptr,
                       [completion = std::move(completion)](S3RestResponse response) {
                           completion(checkResponse(response, false));
                       });
}
