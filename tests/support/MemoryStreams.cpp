#include "support/MemoryStreams.h"

#include <algorithm>
#include <thread>

namespace testsupport {

StorageBytes patternBytes(std::size_t count, std::uint8_t seed)
{
    StorageBytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((i + seed) % 251);
    return bytes;
}

MemoryReadStream::MemoryReadStream(StorageBytes data, std::shared_ptr<StorageItem> item)
    : m_data(std::move(data)), m_item(std::move(item)), m_size(m_data.size())
{
}

void MemoryReadStream::setSize(std::uint64_t size)
{
    std::lock_guard lock(m_mutex);
    m_size = size;
}

void MemoryReadStream::failRead(int n, std::optional<StorageError> error)
{
    std::lock_guard lock(m_mutex);
    m_failAt = n;
    m_failError = std::move(error);
}

void MemoryReadStream::setReadDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void MemoryReadStream::setOnRead(std::function<void(int)> hook)
{
    std::lock_guard lock(m_mutex);
    m_onRead = std::move(hook);
}

void MemoryReadStream::cancel()
{
    std::lock_guard lock(m_mutex);
    m_canceled = true;
}

std::optional<StorageError> MemoryReadStream::lastError() const
{
    std::lock_guard lock(m_mutex);
    if (m_canceled)
        return StorageError(StorageError::Code::canceled, "");
    return m_lastError;
}

std::shared_ptr<StorageItem> MemoryReadStream::storageItem() const
{
    return m_item;
}

std::uint64_t MemoryReadStream::size() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

std::optional<StorageBytes> MemoryReadStream::read(std::size_t length)
{
    std::function<void(int)> hook;
    std::chrono::milliseconds delay;
    int n;
    {
        std::lock_guard lock(m_mutex);
        m_readLengths.push_back(length);
        n = static_cast<int>(m_readLengths.size());
        hook = m_onRead;
        delay = m_delay;
    }
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    if (hook)
        hook(n);
    std::lock_guard lock(m_mutex);
    if (m_canceled)
        return std::nullopt;
    if (n == m_failAt) {
        m_lastError = m_failError;
        return std::nullopt;
    }
    const std::size_t count = std::min(length, m_data.size() - m_position);
    StorageBytes out(m_data.begin() + static_cast<std::ptrdiff_t>(m_position),
                     m_data.begin() + static_cast<std::ptrdiff_t>(m_position + count));
    m_position += count;
    return out;
}

void MemoryReadStream::close()
{
    std::lock_guard lock(m_mutex);
    ++m_closeCount;
}

int MemoryReadStream::readCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_readLengths.size());
}

std::vector<std::size_t> MemoryReadStream::readLengths() const
{
    std::lock_guard lock(m_mutex);
    return m_readLengths;
}

int MemoryReadStream::closeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_closeCount;
}

void MemoryWriteStream::failWrite(int n, StorageError error)
{
    std::lock_guard lock(m_mutex);
    m_failAt = n;
    m_failError = std::move(error);
}

void MemoryWriteStream::setWriteDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void MemoryWriteStream::setOnWrite(std::function<void(int)> hook)
{
    std::lock_guard lock(m_mutex);
    m_onWrite = std::move(hook);
}

std::optional<StorageError> MemoryWriteStream::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

bool MemoryWriteStream::write(StorageByteView data)
{
    std::function<void(int)> hook;
    std::chrono::milliseconds delay;
    int n;
    {
        std::lock_guard lock(m_mutex);
        n = ++m_writeCount;
        m_events.push_back("write " + std::to_string(data.size()));
        hook = m_onWrite;
        delay = m_delay;
    }
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    if (hook)
        hook(n);
    std::lock_guard lock(m_mutex);
    if (m_canceled) {
        m_lastError = StorageError(StorageError::Code::canceled, "");
        return false;
    }
    if (n == m_failAt) {
        m_lastError = m_failError;
        return false;
    }
    m_data.insert(m_data.end(), data.begin(), data.end());
    return true;
}

void MemoryWriteStream::close()
{
    std::lock_guard lock(m_mutex);
    ++m_closeCount;
    m_events.push_back("close");
}

void MemoryWriteStream::cancel()
{
    std::lock_guard lock(m_mutex);
    ++m_cancelCount;
    m_canceled = true;
    m_events.push_back("cancel");
}

StorageBytes MemoryWriteStream::data() const
{
    std::lock_guard lock(m_mutex);
    return m_data;
}

std::vector<std::string> MemoryWriteStream::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

int MemoryWriteStream::writeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_writeCount;
}

int MemoryWriteStream::closeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_closeCount;
}

int MemoryWriteStream::cancelCount() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelCount;
}

bool MemoryWriteStream::ended() const
{
    std::lock_guard lock(m_mutex);
    return m_closeCount + m_cancelCount > 0;
}

}  // namespace testsupport
