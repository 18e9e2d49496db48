// Uploads a source of at most 10 MiB with one PUT. The source is read whole on the
// upload's reader thread (it may block there), then sent; the answer's "Date"
// becomes the response's time. A source that gives no buffer, or a cancel that
// comes while the source is read, ends with "Canceled" and sends nothing; a source
// that gives fewer bytes than its size ends with "IncompleteBody" and sends nothing.
//
// Threads: `request` on any thread; the source is read on the reader thread; the
// completion runs on the exchange's delegate queue, or on the reader thread when
// nothing was sent. `cancel` and `progress` from any thread. Lock order:
// `m_cancelMutex`, then the request lock.
#pragma once

#include <mutex>

#include "Bucketry/S3PartUploadFileRequest.h"

class S3SinglePartUploadFileRequest : public S3PartUploadFileRequest {
public:
    using S3PartUploadFileRequest::S3PartUploadFileRequest;

    void request(const std::string& bucketName, const std::optional<std::string>& regionName,
                 std::shared_ptr<S3UploadStream> uploadStream, const std::string& remotePath,
                 S3UploadCompletion completion) override;

    void cancel() override;

private:
    void send(const std::string& bucketName, const std::optional<std::string>& regionName,
              const std::shared_ptr<S3UploadStream>& uploadStream, const std::string& remotePath,
              S3UploadCompletion completion);

    std::mutex m_cancelMutex;  // guards the field below
    bool m_canceled = false;
};
