// The source of an upload: a local file, an in-memory buffer, or the pipe of a copy
// between two storages.
//
// Threads: the members are called from worker threads (a stream copier, the S3
// framework) while the main thread may cancel the transfer; implementations guard
// their state with a Mutex. The pipe blocks a reader until its bytes are buffered.
//
// Contract: readers never ask for more than remains of size() and count the asked
// length as delivered, so a successful read returns exactly `length` bytes; a read
// that cannot deliver them (failure, cancel, a source shorter than its size) answers
// none and lastError() tells why (code `canceled` after a cancel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "storage/StorageError.h"
#include "storage/StorageTypes.h"

class StorageItem;

class StorageReadStream {
public:
    virtual ~StorageReadStream() = default;

    // Why the last read gave nothing.
    virtual std::optional<StorageError> lastError() const = 0;
    // The item whose bytes the stream delivers (the pipe gives the source file; a
    // local file stream gives none).
    virtual std::shared_ptr<StorageItem> storageItem() const = 0;
    // The number of bytes the stream delivers in all.
    virtual std::uint64_t size() const = 0;
    // The next `length` bytes, exactly; none on failure or cancel. A read of 0 bytes
    // once every byte was read confirms the end: the pipe answers it only once its
    // writer has closed, and none when the source turned out longer.
    virtual std::optional<StorageBytes> read(std::size_t length) = 0;
    // The reader is done with the stream (a stream copy calls it at its end). The
    // stream itself stays with whoever made it.
    virtual void close() = 0;
};
