// Sends one local file into the caller's write stream (the pipe of a copy, a memory
// or file stream). The copy runs on the global queue; the completion comes on the
// main queue with the copy's answer, after the copy has ended the stream.
//
// Ownership: made by a local item's download factory; keeps itself alive while it
// runs. Threads: title, progress, execute and cancel on the main thread.
#pragma once

#include <memory>
#include <string>

#include "storage/StorageRequest.h"
#include "storage/StorageStreamCopy.h"

class LocalFileStorageReadStream;
class StorageWriteStream;

class LocalFileDownloadRequest final : public StorageRequest {
public:
    LocalFileDownloadRequest(std::string remotePath, std::shared_ptr<StorageWriteStream> stream,
                             std::string streamName);

    // The text of storageDownloadRequest: "@SRC" the path, "@DST" the stream's name.
    std::string title() const override;
    double progress() const override { return m_copy->progress(); }
    void execute(Completion completion) override;
    // Before execute and after the completion it does nothing.
    void cancel() override;

private:
    const std::string m_remotePath;
    const std::shared_ptr<LocalFileStorageReadStream> m_readStream;
    const std::uint64_t m_remoteSize;
    std::shared_ptr<StorageWriteStream> m_stream;
    const std::string m_streamName;
    const std::shared_ptr<StorageStreamCopy> m_copy;
    bool m_executed = false;
    bool m_completed = false;
};
