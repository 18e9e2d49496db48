// The in-memory pipe of a copy between two storages: the write stream of the
// source's download and the read stream of the destination's upload at once. A
// first-in, first-out byte buffer with a high-water mark: a write blocks while
// PROXY_STREAM_WRITE_LIMIT_SIZE bytes or more are buffered (checked after its append,
// so one write is never split) unless a read waits for more than that, a read blocks
// until the bytes it asked for are there. take() hands a chunk over without a copy.
//
// The pipe counts bytes against the source item's listed size, because a source may
// change between its listing and its download:
// - a write past that size fails the pipe (the file grew);
// - the read that takes the last expected bytes, or a read of 0 bytes after them,
//   waits for the writer's close, so a source that grows after them (an empty one
//   too) still fails the upload before it stores anything;
// - the writer closing short leaves the missing bytes unreadable, with lastError()
//   saying so (the file shrank);
// - the reader closing before it took every byte fails the pipe, which frees a
//   blocked writer.
// Every failure keeps the first error, so the side that stops later reports why.
//
// Ownership: made by the copy request, which keeps it; the download and the upload
// hold it as their streams. Threads: exactly one writer thread and one reader thread,
// which must differ (each may block until the other acts); the main thread may fail
// it at any time. m_mutex guards every field below it; each side tests its condition
// and starts to wait under it, so no wake-up is lost.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "storage/StorageReadStream.h"
#include "storage/StorageWriteStream.h"

class StorageItem;

// 32 MiB.
inline constexpr std::int64_t PROXY_STREAM_WRITE_LIMIT_SIZE = 33554432;

// The two sides share one close() signature; these give each side its own.
class ProxyStreamWriteSide : public StorageWriteStream {
public:
    void close() final { closeWriter(); }
    void cancel() final { fail(); }
    // The writer has written its last byte.
    virtual void closeWriter() = 0;
    // Stops both sides for good: blocked calls wake, writes answer false and reads none.
    virtual void fail() = 0;
};

class ProxyStreamReadSide : public StorageReadStream {
public:
    void close() final { closeReader(); }
    // The reader is done.
    virtual void closeReader() = 0;
};

class ProxyStream final : public ProxyStreamWriteSide, public ProxyStreamReadSide {
public:
    ProxyStream(std::shared_ptr<StorageItem> fromFileItem, std::shared_ptr<StorageItem> toFolderItem);
    ProxyStream(const ProxyStream&) = delete;
    ProxyStream& operator=(const ProxyStream&) = delete;

    // Both sides: the first failure's error; absent after a normal end.
    std::optional<StorageError> lastError() const override;

    // True while the pipe is not failed.
    bool write(StorageByteView data) override;
    bool take(StorageBytes data) override;
    void closeWriter() override;
    void fail() override;

    // The source file.
    std::shared_ptr<StorageItem> storageItem() const override { return m_fromFileItem; }
    // The source's listed size; a source without one counts as empty.
    std::uint64_t size() const override { return m_size; }
    // Exactly `length` bytes, or none.
    std::optional<StorageBytes> read(std::size_t length) override;
    void closeReader() override;

    // Fails the pipe with `error` unless it failed already.
    void fail(StorageError error);
    // What has gone in and out so far.
    std::uint64_t bytesWritten() const;
    std::uint64_t bytesRead() const;

    const std::shared_ptr<StorageItem>& toFolderItem() const { return m_toFolderItem; }

private:
    bool append(StorageBytes data);
    void failLocked(StorageError error);
    // Moves the first `length` buffered bytes out (all of them are there).
    StorageBytes takeLocked(std::size_t length);

    const std::shared_ptr<StorageItem> m_fromFileItem;
    const std::shared_ptr<StorageItem> m_toFolderItem;
    const std::uint64_t m_size;
    const std::int64_t m_writeLimitSize = PROXY_STREAM_WRITE_LIMIT_SIZE;

    mutable std::mutex m_mutex;
    std::condition_variable m_readCondition;   // the reader waits for bytes
    std::condition_variable m_writeCondition;  // the writer waits for room
    // The written chunks as they came, the first one read from m_frontOffset on.
    std::deque<StorageBytes> m_receivedData;
    std::size_t m_frontOffset = 0;
    std::int64_t m_buffered = 0;
    std::int64_t m_readSize = 0;  // asked by reads not yet filled
    std::uint64_t m_written = 0;
    std::uint64_t m_read = 0;
    bool m_writerClosed = false;
    bool m_readerClosed = false;
    bool m_canceled = false;
    std::optional<StorageError> m_lastError;
};
