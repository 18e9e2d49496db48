// The destination of a download: a local file, an in-memory buffer, or the pipe of a
// copy between two storages.
//
// Threads: the members are called from worker threads while the main thread may
// cancel; implementations guard their state with a Mutex. The pipe blocks a writer
// while its buffer is full.
//
// Contract: the download request that was given the stream ends it before its
// completion runs: close() after the last successful write, cancel() on every
// failure and on a cancel. After cancel() nothing of the transfer remains at the
// destination.
#pragma once

#include <optional>

#include "storage/StorageError.h"
#include "storage/StorageTypes.h"

class StorageWriteStream {
public:
    virtual ~StorageWriteStream() = default;

    // Why the last write failed.
    virtual std::optional<StorageError> lastError() const = 0;
    // Appends the bytes; false means stop (failed or canceled, lastError() tells why).
    virtual bool write(StorageByteView data) = 0;
    // The same, handing the bytes over: a stream that keeps them (the pipe) takes them
    // without a copy.
    virtual bool take(StorageBytes data) { return write(StorageByteView(data)); }
    // The data is complete (a local file becomes visible as complete). When finishing
    // fails, lastError() tells why afterwards; after a close that worked it is none.
    virtual void close() = 0;
    // The transfer is abandoned.
    virtual void cancel() = 0;
};
