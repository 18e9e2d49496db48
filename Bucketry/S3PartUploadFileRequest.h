// The base of the two upload strategies (one PUT, or the multipart upload), and
// what they share: the upload completion, the size limit of one PUT, the answer
// date and the error of a source that gives fewer bytes than it announced.
//
// Owner: a std::shared_ptr, held by the upload request that chose the strategy.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Bucketry/S3Error.h"
#include "Bucketry/S3Request.h"
#include "Bucketry/S3UploadFileResponse.h"
#include "Bucketry/S3UploadStream.h"

// Called once per upload with exactly one of the two present.
using S3UploadCompletion = std::function<void(std::optional<S3UploadFileResponse>, std::optional<S3Error>)>;

class S3PartUploadFileRequest : public S3Request {
public:
    // The largest source sent as one PUT, and the length of a multipart part.
    static constexpr std::uint64_t PART_SIZE = 0xA00000;  // 10 MiB
    // Code of an upload whose source ran dry before its announced size.
    static constexpr std::string_view CODE_INCOMPLETE_BODY = "IncompleteBody";

    using S3Request::S3Request;

    // Starts the upload of `uploadStream` to `remotePath` ("/" + key) and returns at
    // once. Does nothing in the base class.
    virtual void request(const std::string& bucketName, const std::optional<std::string>& regionName,
                         std::shared_ptr<S3UploadStream> uploadStream, const std::string& remotePath,
                         S3UploadCompletion completion);

    // The answer's "Date" header read as an HTTP date; none when it is missing or
    // does not read.
    static std::optional<S3Date> answerDate(const S3RestResponse& response);
    // The source gave fewer bytes than it had announced: nothing may be stored.
    static S3Error incompleteBody();
};
