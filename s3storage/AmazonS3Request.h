// The shape every S3 request of the tree shares: the item it works on (held strongly,
// so it lives while the request runs), the framework operation it started, its
// progress and cancel, and its start and failure log lines.
//
// A request logs its start line, starts one framework operation, and on the answer
// logs a failure line and posts its callbacks to the main queue, the item's callback
// first, then the caller's completion. A request is executed once. Main thread only;
// the framework guards its own progress.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Bucketry/S3Error.h"
#include "storage/StorageError.h"
#include "storage/StorageRequest.h"

class S3Request;
class StorageItem;

class AmazonS3Request : public StorageRequest {
public:
    // The running (or finished) framework operation's percent; 0 before it runs or
    // while it answers none.
    double progress() const override;
    // Asks the framework operation to stop; before execute nothing happens.
    void cancel() override;

protected:
    explicit AmazonS3Request(std::shared_ptr<StorageItem> storageItem);

    // Writes the start line of `text` for the item; answers the text.
    std::string logStart(const std::string& text) const;
    // Converts the framework's error and writes the failure line (none on success).
    std::optional<StorageError> logAnswer(const std::string& startText, const std::optional<S3Error>& s3Error) const;
    // Writes the failure line of an error that never reached the framework.
    void logFailure(const std::string& startText, const StorageError& error) const;

    // An object's path that names no object (empty, or a folder's) would make the
    // framework act on the bucket or store a folder marker: such a request fails and
    // sends nothing.
    static bool namesObject(const std::string& remotePath);
    // The same for the paths of deletes and permissions, where a folder is fine but
    // the bucket itself ("" or "/") is not.
    static bool namesObjectOrFolder(const std::string& remotePath);
    static StorageError invalidPathError();

    template <class T>
    std::shared_ptr<T> shared() { return std::static_pointer_cast<T>(shared_from_this()); }

    const std::shared_ptr<StorageItem> m_storageItem;
    // Replaced by each step, never cleared: a finished request keeps its final progress.
    std::shared_ptr<S3Request> m_s3Request;
};
