#include "Bucketry/S3AbortMultipartUploadRequest.h"

#include <utility>

void S3AbortMultipartUploadRequest::request(const std::string& bucketName,
                                            const std::optional<std::string>& regionName,
                                            const std::string& remotePath, const std::string& uploadId,
                                            std::function<void(std::optional<S3Error>)> completion)
{
    S3Request::request("DELETE", regionName, makePathAndQuery(bucketName, remotePath, {{"uploadId", uploadId}}),
                       std::nullopt, {}, nullptr, [completion = std::move(completion)](S3RestResponse response) {
                           completion(checkResponse(response, false));
                       });
}
