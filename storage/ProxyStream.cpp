#include "storage/ProxyStream.h"

#include <algorithm>
#include <string>

#include "storage/StorageItem.h"

namespace {

StorageError sizeError(const std::string& message)
{
    return StorageError(StorageError::Code::networkError, message);
}

}  // namespace

ProxyStream::ProxyStream(std::shared_ptr<StorageItem> fromFileItem, std::shared_ptr<StorageItem> toFolderItem)
    : m_fromFileItem(std::move(fromFileItem)),
      m_toFolderItem(std::move(toFolderItem)),
      m_size(m_fromFileItem ? m_fromFileItem->size().value_or(0) : 0)
{
}

std::optional<StorageError> ProxyStream::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

bool ProxyStream::write(StorageByteView data)
{
    return append(StorageBytes(data.begin(), data.end()));
}

bool ProxyStream::take(StorageBytes data)
{
    return append(std::move(data));
}

bool ProxyStream::append(StorageBytes data)
{
    std::unique_lock lock(m_mutex);
    if (m_canceled)
        return false;
    if (data.size() > m_size - m_written) {
        failLocked(sizeError("the source has more than its listed " + std::to_string(m_size) + " bytes"));
        m_readCondition.notify_one();
        return false;
    }
    if (!data.empty()) {
        m_buffered += static_cast<std::int64_t>(data.size());
        m_written += data.size();
        m_receivedData.push_back(std::move(data));
    }
    if (m_buffered >= m_readSize)
        m_readCondition.notify_one();
    // Once every expected byte is in, only the close is left to do: waiting for room
    // then would hold up the read that waits for that close. A read longer than the
    // limit gets its bytes, or both sides would wait for ever.
    m_writeCondition.wait(lock, [this] {
        return m_buffered < m_writeLimitSize || m_buffered < m_readSize || m_canceled || m_readerClosed
            || m_written == m_size;
    });
    return !m_canceled;
}

void ProxyStream::closeWriter()
{
    std::lock_guard lock(m_mutex);
    if (m_writerClosed)
        return;
    m_writerClosed = true;
    if (!m_canceled && m_written < m_size && !m_lastError) {
        m_lastError = sizeError("the source ended after " + std::to_string(m_written) + " of its listed "
                                + std::to_string(m_size) + " bytes");
    }
    m_readCondition.notify_one();
}

std::optional<StorageBytes> ProxyStream::read(std::size_t length)
{
    std::unique_lock lock(m_mutex);
    if (length == 0) {
        // After the last expected byte the end is confirmed by the writer's close.
        if (m_read >= m_size)
            m_readCondition.wait(lock, [this] { return m_canceled || m_writerClosed; });
        if (m_canceled)
            return std::nullopt;
        return StorageBytes();
    }
    const auto wanted = static_cast<std::int64_t>(length);
    m_readSize += wanted;
    // A writer waiting for room may have to go past the limit for this read.
    m_writeCondition.notify_one();
    // The last bytes go out only once the writer has closed, so a source that turns
    // out longer than listed fails the upload before it can store a truncated file.
    const bool last = length >= m_size - m_read;
    m_readCondition.wait(lock, [&] {
        return m_canceled || m_writerClosed || (m_buffered >= wanted && !last);
    });
    m_readSize -= wanted;
    if (m_buffered < wanted)
        return std::nullopt;
    StorageBytes bytes = takeLocked(length);
    m_read += length;
    m_writeCondition.notify_one();
    if (m_canceled)
        return std::nullopt;
    return bytes;
}

void ProxyStream::closeReader()
{
    std::lock_guard lock(m_mutex);
    m_readerClosed = true;
    if (!m_canceled && m_read < m_size) {
        failLocked(sizeError("the destination stopped reading after " + std::to_string(m_read) + " of "
                             + std::to_string(m_size) + " bytes"));
        m_readCondition.notify_one();
    }
    m_writeCondition.notify_one();
}

void ProxyStream::fail()
{
    fail(StorageError(StorageError::Code::canceled, ""));
}

void ProxyStream::fail(StorageError error)
{
    {
        std::lock_guard lock(m_mutex);
        failLocked(std::move(error));
    }
    m_readCondition.notify_one();
    m_writeCondition.notify_one();
}

std::uint64_t ProxyStream::bytesWritten() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

std::uint64_t ProxyStream::bytesRead() const
{
    std::lock_guard lock(m_mutex);
    return m_read;
}

void ProxyStream::failLocked(StorageError error)
{
    m_canceled = true;
    if (!m_lastError)
        m_lastError = std::move(error);
}

StorageBytes ProxyStream::takeLocked(std::size_t length)
{
    m_buffered -= static_cast<std::int64_t>(length);
    auto& first = m_receivedData.front();
    if (m_frontOffset == 0 && first.size() == length) {
        StorageBytes whole = std::move(first);
        m_receivedData.pop_front();
        return whole;
    }
    StorageBytes bytes;
    bytes.reserve(length);
    while (bytes.size() < length) {
        auto& front = m_receivedData.front();
        const std::size_t count = std::min(front.size() - m_frontOffset, length - bytes.size());
        const auto begin = front.begin() + static_cast<std::ptrdiff_t>(m_frontOffset);
        bytes.insert(bytes.end(), begin, begin + static_cast<std::ptrdiff_t>(count));
        m_frontOffset += count;
        if (m_frontOffset == front.size()) {
            m_receivedData.pop_front();
            m_frontOffset = 0;
        }
    }
    return bytes;
}
