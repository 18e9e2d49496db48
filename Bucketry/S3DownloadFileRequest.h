// An object's download into a sink: one GET of "/<bucket><remotePath>". The body of
// a 2xx answer goes to the caller's sink chunk by chunk as it arrives; any other
// answer's body is an error document, kept in memory to make the error, so a failed
// download never writes it into the caller's file.
//
// Owner: std::shared_ptr, made with std::make_shared; the running exchange keeps it
// alive. The completion runs once, on the exchange's delegate queue; the sink is
// written there too. `m_mutex` guards the exchange fields and is never held while
// the completion or the sink runs; lock order: this lock, then the exchange's.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Bucketry/S3Request.h"

class S3DownloadFileRequest : public S3Request {
public:
    using Completion = std::function<void(std::optional<S3Error>)>;

    using S3Request::S3Request;

    void request(const std::string& bucketName, const std::string& regionName, const std::string& remotePath,
                 std::shared_ptr<S3DownloadStream> downloadStream, Completion completion);

    void cancel() override;
    std::optional<S3Progress> progress() const override;

private:
    // The exchange is our own (it sorts the body by the answer's status), so this
    // request keeps it instead of the base.
    mutable std::mutex m_mutex;  // guards the fields below
    std::shared_ptr<S3Rest> m_rest;
    bool m_completed = false;
};
