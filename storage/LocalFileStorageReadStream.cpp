#include "storage/LocalFileStorageReadStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

LocalFileStorageReadStream::LocalFileStorageReadStream(std::string path) : m_path(std::move(path))
{
    std::error_code ec;
    const auto size = fs::file_size(m_path, ec);
    if (!ec)
        m_size = size;
}

LocalFileStorageReadStream::~LocalFileStorageReadStream()
{
    close();
}

std::optional<StorageError> LocalFileStorageReadStream::lastError() const
{
    AutoSync lock(m_mutex);
    if (m_canceled)
        return StorageError(StorageError::Code::canceled, "");
    return m_lastError;
}

bool LocalFileStorageReadStream::openFile()
{
    std::error_code ec;
    const auto size = fs::file_size(m_path, ec);
    if (ec) {
        m_lastError = StorageError(StorageError::Code::fileCreationError, ec.message());
        return false;
    }
    m_size = size;
    m_fileHandle = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fileHandle < 0) {
        m_lastError = StorageError(StorageError::Code::fileCreationError, std::strerror(errno));
        return false;
    }
    m_lastError.reset();
    return true;
}

std::optional<StorageBytes> LocalFileStorageReadStream::read(std::size_t length)
{
    AutoSync lock(m_mutex);
    if (m_canceled)
        return std::nullopt;
    if (m_fileHandle < 0 && !openFile())
        return std::nullopt;
    const int fd = m_fileHandle;
    lock.unlock();

    StorageBytes data(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t count = ::read(fd, data.data() + done, length - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            const std::string message = std::strerror(errno);
            AutoSync failed(m_mutex);
            m_lastError = StorageError(StorageError::Code::fileCreationError, message);
            return std::nullopt;
        }
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    data.resize(done);
    return data;
}

std::optional<StorageError> LocalFileStorageReadStream::open()
{
    AutoSync lock(m_mutex);
    if (m_fileHandle < 0 && !openFile())
        return m_lastError;
    return std::nullopt;
}

void LocalFileStorageReadStream::close()
{
    AutoSync lock(m_mutex);
    if (m_fileHandle >= 0) {
        ::close(m_fileHandle);
        m_fileHandle = -1;
    }
}

void LocalFileStorageReadStream::cancel()
{
    AutoSync lock(m_mutex);
    m_canceled = true;
}
