/*
 * Deletes a single object with a DELETE at its path and passes the shared response check straight
 * to the completion.
 */
#include "Bucketry/S3DeleteRequest.h"

#include <utility>

void S3DeleteRequest::request(const std::string& bucketName, const std::optional<std::string>& regionName,
                              const std::string& remotePath, Completion completion)
{
    if (!isObjectPath(remotePath)) {
        return failBeforeSending([completion = std::move(completion)] {
            completion(S3Error::invalidArgument("The remote path names no object."));
        });
    }
    S3Request::request("DELETE", regionName, makePathAndQuery(bucketName, remotePath), std::nullopt, {}, nullptr,
                       [completion = std::move(completion)](S3RestResponse response) {
                           // This runs in the exchange's callback and does not move to the main
                           // queue, unlike the multi-delete.
                           completion(checkResponse(response, false));
                       });
}
