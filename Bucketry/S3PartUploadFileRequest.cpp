#include "Bucketry/S3PartUploadFileRequest.h"

#include "Bucketry/S3Util.h"

void S3PartUploadFileRequest::request(const std::string&, const std::optional<std::string>&,
                                      std::shared_ptr<S3UploadStream>, const std::string&, S3UploadCompletion)
{
}

std::optional<S3Date> S3PartUploadFileRequest::answerDate(const S3RestResponse& response)
{
    const auto date = response.headers.find("Date");
    return S3Util::parseHttpDate(date == response.headers.end() ? std::string() : date->second);
}

S3Error S3PartUploadFileRequest::incompleteBody()
{
    return {CODE_INCOMPLETE_BODY, "The upload source gave fewer bytes than its size."};
}
