// Uploads a source of more than 10 MiB through the S3 multipart protocol: asks
// for an upload ID, sends the source in parts of 10 MiB one after another (each
// read from the source just before it is sent, so memory holds about one part),
// then asks the storage to join the parts. Any failure once the upload ID is known
// aborts the upload on the storage (up to 4 DELETEs, 3 seconds apart) before the
// completion hears of the failure; the completion always gets the error that
// caused the abort, never the abort's own.
//
// Progress: 0 until the upload ID arrives, then 1 + 98 x bytes sent / size while
// parts go, 99 once the last part is answered, 100 when the storage has joined
// them.
//
// Owner: a std::shared_ptr, held by the upload request; every running exchange
// keeps it alive until its answer has been handled.
// Threads: `request` on any thread. Each part is read from the source and sent
// from the upload's reader thread (the source may block it); the answers, and the
// completion, run on the delegate queue of the exchange that just ended.
// `cancel` and `progress` from any thread. A cancel that comes between two
// exchanges (while a part is read from the source) is kept and stops the upload
// at its next step. Lock order: `m_mutex` (this class's S3Mutex), then the request
// lock of S3Request, then an exchange's own lock. No lock is held while the source
// is read or the completion runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bucketry/S3AbortMultipartUploadRequest.h"
#include "Bucketry/S3Mutex.h"
#include "Bucketry/S3PartUploadFileRequest.h"

class S3MultiPartUploadFileRequest : public S3PartUploadFileRequest {
public:
    // Attempts at aborting a failed upload, and the pause after each failed one.
    static constexpr int MAX_ABORT_ATTEMPTS = 4;
    static constexpr std::chrono::milliseconds ABORT_RETRY_DELAY{3000};
    // The pause in force: ABORT_RETRY_DELAY unless set otherwise. Process-wide, read
    // at each pause; tests shorten it.
    static std::chrono::milliseconds abortRetryDelay();
    static void setAbortRetryDelay(std::chrono::milliseconds delay);

    // The bookkeeping of one running upload; exists once the upload ID is known.
    // Guarded by the upload's `m_mutex`.
    class PartContext {
    public:
        PartContext(std::string bucketName, std::optional<std::string> regionName,
                    std::shared_ptr<S3UploadStream> uploadStream, std::string remotePath,
                    S3UploadCompletion completion, std::string basePath, std::string uploadId);

        const std::string bucketName;
        const std::optional<std::string> regionName;
        const std::shared_ptr<S3UploadStream> uploadStream;
        const std::string remotePath;
        S3UploadCompletion completion;  // taken out when it is called
        const std::string basePath;     // the object's request path, without query
        const std::string uploadId;     // as the storage gave it
        const std::uint64_t partLength; // of every part but the last, fixed for the upload
        std::uint64_t sendedSize = 0;   // bytes of the parts that succeeded
        int part = 0;                   // parts that succeeded
        std::uint64_t partSize = 0;     // length of the part in flight, 0 when none
        std::vector<std::string> etags; // of each succeeded part, as received
        std::optional<S3UploadFileResponse> response;  // set after the last part
        std::shared_ptr<S3Rest> partRest;              // the latest part's exchange
        std::optional<S3Bytes> spareBuffer;            // the sent part's buffer, for the next
        std::shared_ptr<S3Rest> completeRest;          // the completion step's exchange
        std::shared_ptr<S3AbortMultipartUploadRequest> abortRequest;  // the abort in flight
        int abortRepeat = 0;            // abort attempts that have finished
    };

    explicit S3MultiPartUploadFileRequest(S3Info s3Info);
    ~S3MultiPartUploadFileRequest() override;

    // Starts with the request for an upload ID and returns at once.
    void request(const std::string& bucketName, const std::optional<std::string>& regionName,
                 std::shared_ptr<S3UploadStream> uploadStream, const std::string& remotePath,
                 S3UploadCompletion completion) override;
    void cancel() override;
    // Always a value: `totalProgress`.
    std::optional<S3Progress> progress() const override;

    // The text that asks the storage to join the parts: part numbers from 1 in the
    // order of `etags`.
    static std::string completeBody(const std::vector<std::string>& etags);
    // The upload ID of an initiation answer; none when the document has none.
    static std::optional<std::string> parseUploadId(const S3Bytes& body);
    // The storage may answer the completion with 200 and still report an error in
    // the body: that error; a body without the result element (an empty one too)
    // is "InvalidResponse"; none when the result is there.
    static std::optional<S3Error> errorInAnswer(const S3RestResponse& response);

protected:
    virtual double totalProgress() const;
    // Reads and sends the next part; nothing before the upload ID is known.
    virtual void requestPart();

private:
    void uploadIdAnswered(const S3RestResponse& response, const std::string& bucketName,
                          const std::optional<std::string>& regionName,
                          const std::shared_ptr<S3UploadStream>& uploadStream, const std::string& remotePath,
                          S3UploadCompletion completion, const std::string& basePath);
    void parsePart(const S3RestResponse& response);
    void requestComplete();
    void parseComplete(const S3RestResponse& response);
    void requestAbort(const S3Error& error);
    void retryAbort(const std::optional<S3Error>& abortError, const S3Error& error);
    void finish(std::optional<S3UploadFileResponse> response, std::optional<S3Error> error);
    void readNextPart();
    std::shared_ptr<S3MultiPartUploadFileRequest> self();
    std::shared_ptr<PartContext> context() const;

    mutable S3Mutex m_mutex;  // guards the fields below and the context's contents
    std::shared_ptr<PartContext> m_partContext;
    bool m_canceled = false;
};
