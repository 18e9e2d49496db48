/*
 * Fetches an object's access control list. A path that isObjectPath rejects is refused before
 * anything is sent, with InvalidArgument and a null list. Otherwise the GET carries the acl query
 * and the parsed list and error go straight to the completion.
 */
#include "Bucketry/S3GetObjectACLRequest.h"

#include <utility>

void S3GetObjectACLRequest::request(const std::string& bucketName, const std::optional<std::string>& regionName,
                                    const std::string& remotePath, Completion completion)
{
    if (!isObjectPath(remotePath)) {
        return failBeforeSending([completion = std::move(completion)] {
            completion(nullptr, S3Error::invalidArgument("The remote path names no object."));
        });
    }
    S3Request::request("GET", regionName, makePathAndQuery(bucketName, remotePath, {{"acl", std::nullopt}}),
                       std::nullopt, {}, nullptr, [completion = std::move(completion)](S3RestResponse response) {
                           if (auto error = checkResponse(response, true))
                               return completion(nullptr, std::move(error));
                           // Only a response that passed checkResponse is parsed; a failed one has
                           // already gone out with a null list.
                           auto [acl, error] = S3ACL::parse(*response.body);
                           completion(std::move(acl), std::move(error));
                       });
}
