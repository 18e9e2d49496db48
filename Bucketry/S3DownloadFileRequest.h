// An object's download into a sink: one GET of "/<bucket><remotePath>". The body of
// a 2xx answer goes to the caller's sink chunk by chunk as it arrives; any other
// answer's body is an error document, kept in memory to make the error, so a failed
// download never writes it into the caller's file.
//
// Owner: std::shared_ptr, made with std::make_shared; the running exchange keeps it
// alive. The completion runs once, on the exchange's delegate queue; the sink is
// written there too.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Bucketry/S3Request.h"

class S3DownloadFileRequest : public S3Request {
public:
    using Completion = std::function<void(std::optional<S3Error>)>;

    using S3Request::S3Request;

    void request(const std::string& bucketName, const std::string& regionName, const std::string& remotePath,
                 std::shared_ptr<S3DownloadStream> downloadStream, Completion completion);
};
