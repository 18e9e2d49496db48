// Deletes a folder: every key below its prefix, the folder's own marker object
// included, at every depth. It lists a page of keys (no delimiter), deletes them
// with multi-deletes of at most 1000 keys, and goes on from the last listed key
// until the server says the listing is complete, so a folder larger than one page
// is emptied completely. The path "/" empties the whole bucket.
//
// Held by shared_ptr. It runs no exchange of its own: `progress()` is absent while
// it runs and 100 once it has finished (also after a failure), and `cancel()` (any thread) cancels the sub-request that runs and stops before
// the next one, so the completion then receives "Canceled". The completion runs
// once: on the main queue after a multi-delete, on a listing page's delegate queue
// when that page failed or found nothing more to delete.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bucketry/S3Error.h"
#include "Bucketry/S3Mutex.h"
#include "Bucketry/S3Request.h"

class S3DeleteFolderProcessor : public S3Request {
public:
    using S3Request::S3Request;
    using Completion = std::function<void(std::optional<S3Error>)>;

    // S3's limit of keys in one multi-delete.
    static constexpr std::size_t MAX_KEYS_PER_DELETE = 1000;

    // `path` is "/" and the folder's prefix (ending in "/"), or "/" for the bucket.
    void request(const std::string& bucketName, const std::optional<std::string>& regionName,
                 const std::string& path, Completion completion);

    void cancel() override;
    std::optional<S3Progress> progress() const override;

private:
    using Keys = std::shared_ptr<const std::vector<std::string>>;

    void listPage(std::optional<std::string> marker);
    // The continuation after a listing page.
    void deleteFiles(std::optional<S3Error> error, Keys keys, bool isTruncated);
    void deleteChunk(Keys keys, std::size_t offset, bool isTruncated);
    // Keeps `next` as the running sub-request and starts it, unless cancelled.
    bool startSubRequest(const std::shared_ptr<S3Request>& next, const std::function<void()>& start);
    void finish(std::optional<S3Error> error);

    std::string m_bucketName;
    std::optional<std::string> m_regionName;
    std::string m_prefix;
    Completion m_completion;

    mutable S3Mutex m_stepMutex;  // guards the three fields below; taken before any sub-request's lock
    std::shared_ptr<S3Request> m_s3Request;  // the listing page or multi-delete that runs, or ran last
    bool m_canceled = false;
    bool m_finished = false;
};
