// Delivers the bytes of one local file. The size is read when the stream is made (0
// when the file cannot be examined then) and again when the first read opens the file.
//
// Threads: driven from one worker thread at a time; cancel() and lastError() from any
// thread. m_mutex guards the state, never the read itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "lib/Mutex.h"
#include "storage/StorageReadStream.h"

class LocalFileStorageReadStream final : public StorageReadStream {
public:
    explicit LocalFileStorageReadStream(std::string path);
    ~LocalFileStorageReadStream() override;
    LocalFileStorageReadStream(const LocalFileStorageReadStream&) = delete;
    LocalFileStorageReadStream& operator=(const LocalFileStorageReadStream&) = delete;

    // `canceled` once canceled; else why the file could not be opened or read.
    std::optional<StorageError> lastError() const override;
    std::shared_ptr<StorageItem> storageItem() const override { return nullptr; }
    std::uint64_t size() const override { return m_size.load(); }
    // The next bytes, at most `length`: fewer near the end, an empty block at the end;
    // none once canceled or when the file cannot be opened or read.
    std::optional<StorageBytes> read(std::size_t length) override;
    // Opens the file now (and reads its size again); the error when it cannot.
    std::optional<StorageError> open();
    // Closes the file; a later read starts again from the beginning.
    void close() override;
    // Later reads answer none.
    void cancel();

private:
    // With the lock held.
    bool openFile();

    const std::string m_path;
    mutable Mutex m_mutex;
    int m_fileHandle = -1;
    std::atomic<std::uint64_t> m_size{0};
    bool m_canceled = false;
    std::optional<StorageError> m_lastError;
};
