// Writes a read stream into a new local file through a LocalFileStorageWriteStream,
// so the file appears only once complete and an existing one stays until then. The
// copy runs on the global queue; the item's callback and then the completion come on
// the main queue. The read stream stays with its maker (the copy closes it, nothing
// else ends it). An empty stream is read once for 0 bytes first: a pipe answers that
// only when its source really ended empty, so a source that grew stores nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "storage/StorageRequest.h"
#include "storage/StorageStreamCopy.h"

class StorageReadStream;

class LocalFileUploadRequest final : public StorageRequest {
public:
    // Told on the main queue once the work was started.
    using Execution = std::function<void(LocalFileUploadRequest&)>;
    // Told on the main queue when the copy ended, before the caller's completion.
    using DidComplete = std::function<void(LocalFileUploadRequest&, const std::optional<StorageError>&)>;

    LocalFileUploadRequest(std::shared_ptr<StorageReadStream> stream, std::string streamName, std::string remotePath,
                           Execution execution, DidComplete completion);

    // The text of storageUploadRequest: "@SRC" the stream's name, "@DST" the path.
    std::string title() const override;
    double progress() const override { return m_copy->progress(); }
    void execute(Completion completion) override;
    // Before execute and after the completion it does nothing.
    void cancel() override;

    const std::string& remotePath() const { return m_remotePath; }

private:
    const std::shared_ptr<StorageReadStream> m_stream;
    const std::string m_streamName;
    const std::string m_remotePath;
    const std::shared_ptr<StorageStreamCopy> m_copy;
    Execution m_execution;
    DidComplete m_completion;
    bool m_executed = false;
    bool m_completed = false;
};
