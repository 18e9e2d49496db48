// Storage streams over memory, for tests of whatever reads or writes a stream: the
// stream copier, downloads, uploads. Each records its calls and can be told to fail
// the n-th read or write, to answer slowly, or to run a hook inside a call (on the
// caller's thread) so a test can cancel at a chosen chunk.
//
// Threads: any; every member takes the stream's lock. Switches are set before the
// stream is handed on.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "storage/StorageReadStream.h"
#include "storage/StorageWriteStream.h"

namespace testsupport {

// Bytes 0, 1, 2, ... 250, 0, 1, ... (a prime period, so a chunk that lands in the
// wrong place shows).
StorageBytes patternBytes(std::size_t count, std::uint8_t seed = 0);

class MemoryReadStream final : public StorageReadStream {
public:
    // `item` is what storageItem() answers.
    explicit MemoryReadStream(StorageBytes data, std::shared_ptr<StorageItem> item = nullptr);

    // Claims another size than the data's: a source shorter than its size answers
    // fewer bytes than asked once the data runs out (an empty block at the end).
    void setSize(std::uint64_t size);
    // The n-th read (1-based) answers none with `error` as lastError (none: no reason).
    void failRead(int n, std::optional<StorageError> error);
    void setReadDelay(std::chrono::milliseconds delay);
    // Runs inside the n-th read and later ones, before the data is taken, without the lock.
    void setOnRead(std::function<void(int n)> hook);
    // Later reads answer none and lastError() is `canceled`.
    void cancel();

    std::optional<StorageError> lastError() const override;
    std::shared_ptr<StorageItem> storageItem() const override;
    std::uint64_t size() const override;
    std::optional<StorageBytes> read(std::size_t length) override;
    void close() override;

    int readCount() const;
    std::vector<std::size_t> readLengths() const;
    int closeCount() const;

private:
    mutable std::mutex m_mutex;
    const StorageBytes m_data;
    const std::shared_ptr<StorageItem> m_item;
    std::uint64_t m_size;
    std::size_t m_position = 0;
    int m_failAt = 0;
    std::optional<StorageError> m_failError;
    std::chrono::milliseconds m_delay{0};
    std::function<void(int)> m_onRead;
    bool m_canceled = false;
    std::optional<StorageError> m_lastError;
    std::vector<std::size_t> m_readLengths;
    int m_closeCount = 0;
};

class MemoryWriteStream final : public StorageWriteStream {
public:
    MemoryWriteStream() = default;

    // The n-th write (1-based, the empty first write counts) answers false with
    // `error` as lastError.
    void failWrite(int n, StorageError error);
    void setWriteDelay(std::chrono::milliseconds delay);
    // Runs inside every write, before the data is taken, without the lock.
    void setOnWrite(std::function<void(int n)> hook);

    std::optional<StorageError> lastError() const override;
    bool write(StorageByteView data) override;
    void close() override;
    void cancel() override;

    StorageBytes data() const;
    // "write <length>", "close", "cancel" in call order.
    std::vector<std::string> events() const;
    int writeCount() const;
    int closeCount() const;
    int cancelCount() const;
    // Closed or canceled at least once.
    bool ended() const;

private:
    mutable std::mutex m_mutex;
    StorageBytes m_data;
    int m_failAt = 0;
    std::optional<StorageError> m_failError;
    std::chrono::milliseconds m_delay{0};
    std::function<void(int)> m_onWrite;
    bool m_canceled = false;
    std::optional<StorageError> m_lastError;
    std::vector<std::string> m_events;
    int m_writeCount = 0;
    int m_closeCount = 0;
    int m_cancelCount = 0;
};

}  // namespace testsupport
