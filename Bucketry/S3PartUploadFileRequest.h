// The base of the two upload strategies (one PUT, or the multipart upload), and
// what they share: the upload completion, the size limits, the answer date, the
// error of a source that gives fewer bytes than it announced, and the one thread
// that reads the upload's source.
//
// Owner: a std::shared_ptr, held by the upload request that chose the strategy.
// Threads: the source is read on the reader thread only; the completion runs there
// (a failure before anything was sent) or on an exchange's delegate queue, never on
// the caller's thread and never moved to the main queue here. `m_readerMutex`
// guards only the reader pointer.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Bucketry/S3Error.h"
#include "Bucketry/S3Request.h"
#include "Bucketry/S3SourceReader.h"
#include "Bucketry/S3UploadFileResponse.h"
#include "Bucketry/S3UploadStream.h"

// Called once per upload with exactly one of the two present.
using S3UploadCompletion = std::function<void(std::optional<S3UploadFileResponse>, std::optional<S3Error>)>;

class S3PartUploadFileRequest : public S3Request {
public:
    // The largest source sent as one PUT, and the length of a multipart part while
    // MAX_PARTS of them suffice.
    static constexpr std::uint64_t PART_SIZE = 0xA00000;  // 10 MiB
    static constexpr std::uint64_t MIB = 1024 * 1024;
    // S3's limits: parts per upload, and the size of one object (5 TiB).
    static constexpr std::uint64_t MAX_PARTS = 10000;
    static constexpr std::uint64_t MAX_OBJECT_SIZE = 5 * 1024 * 1024 * MIB;
    // S3's own code for a source above MAX_OBJECT_SIZE.
    static constexpr std::string_view CODE_ENTITY_TOO_LARGE = "EntityTooLarge";
    // Code of an upload whose source ran dry before its announced size.
    static constexpr std::string_view CODE_INCOMPLETE_BODY = "IncompleteBody";

    using S3Request::S3Request;
    ~S3PartUploadFileRequest() override;

    // Starts the upload of `uploadStream` (not null) to `remotePath` ("/" + key) and
    // returns at once.
    virtual void request(const std::string& bucketName, const std::optional<std::string>& regionName,
                         std::shared_ptr<S3UploadStream> uploadStream, const std::string& remotePath,
                         S3UploadCompletion completion) = 0;

    // The length of every part but the last for a source of `size` bytes: PART_SIZE,
    // or above MAX_PARTS x PART_SIZE the fewest whole MiB that fit in MAX_PARTS parts.
    // None above MAX_OBJECT_SIZE.
    static std::optional<std::uint64_t> partSizeFor(std::uint64_t size);
    static S3Error entityTooLarge();

    // The answer's "Date" header read as an HTTP date; none when it is missing or
    // does not read.
    static std::optional<S3Date> answerDate(const S3RestResponse& response);
    // The source gave fewer bytes than it had announced: nothing may be stored.
    static S3Error incompleteBody();

protected:
    // Runs `block` on the upload's reader thread, after the blocks posted before.
    void readSource(platform::Block block);
    // The reader thread ends once the blocks posted so far have run.
    void stopReading();

private:
    std::mutex m_readerMutex;  // guards the field below
    std::unique_ptr<S3SourceReader> m_reader;  // made with the first read
};
