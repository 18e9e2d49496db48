/*
 * Makes a folder by sending a PUT of an empty object at the given path with "/" appended, and
 * hands the shared response check to the completion.
 */
#include "Bucketry/S3CreateDirectoryRequest.h"

void S3CreateDirectoryRequest::request(const std::string& bucketName, const std::string& regionName,
                                       const std::string& remotePath, Completion completion)
{
    // The empty path makes the top's marker "/"; any other must begin with "/".
    if (!remotePath.empty() && !isFolderPath(remotePath)) {
        // The path is refused before any exchange, so the completion gets invalidArgument and
        // nothing is sent.
        return failBeforeSending([completion = std::move(completion)] {
            completion(S3Error::invalidArgument("The remote path does not begin with \"/\"."));
        });
    }
    // For "/photos" this gives "/photos/"; the empty path gives "/".
    const std::string objectPath = remotePath + "/";
    S3Request::request("PUT", regionName, makePathAndQuery(bucketName, objectPath), std::nullopt, {}, nullptr,
                       [completion = std::move(completion)](S3RestResponse response) {
        completion(checkResponse(response, false));
    });
}
