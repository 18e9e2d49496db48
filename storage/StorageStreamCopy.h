// Copies all bytes of one read stream into one write stream, chunk by chunk, on the
// thread that calls execute(): one empty write first (so an empty source still makes
// an empty file), then chunks of at most STORAGE_STREAM_COPY_CHUNK_SIZE bytes, each
// handed over to the write stream.
//
// The copy ends the write stream: close() after a complete copy, cancel() after any
// failure or a cancel, so a destination never keeps a partial result. It closes the
// read stream, which stays with its maker otherwise.
//
// Ownership: one per transfer, made by its request, which keeps it for progress().
// Threads: execute() runs once on a worker thread; cancel() and progress() come from
// any thread. m_mutex guards the flag and the percent and is never held across a
// read or a write.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "lib/Mutex.h"
#include "storage/StorageError.h"

class StorageReadStream;
class StorageWriteStream;

// 10 MiB.
inline constexpr std::uint64_t STORAGE_STREAM_COPY_CHUNK_SIZE = 0xA00000;

class StorageStreamCopy {
public:
    StorageStreamCopy(std::shared_ptr<StorageReadStream> readStream, std::shared_ptr<StorageWriteStream> writeStream);
    virtual ~StorageStreamCopy() = default;
    StorageStreamCopy(const StorageStreamCopy&) = delete;
    StorageStreamCopy& operator=(const StorageStreamCopy&) = delete;

    // Runs the whole copy and answers its first error: the failing stream's lastError,
    // `networkError` when a source gives no data or fewer bytes than asked without
    // saying why, and `canceled` when a cancel stopped it before the end.
    virtual std::optional<StorageError> execute();
    // Takes effect before the first chunk or after the running one.
    void cancel();
    // Percent of the size copied, 0 to 100.
    double progress() const;

private:
    bool isCanceled() const;

    const std::shared_ptr<StorageReadStream> m_readStream;
    const std::shared_ptr<StorageWriteStream> m_writeStream;
    mutable Mutex m_mutex;
    bool m_cancel = false;
    double m_progress = 0.0;
};
