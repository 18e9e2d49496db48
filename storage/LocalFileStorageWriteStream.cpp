#include "storage/LocalFileStorageWriteStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/xattr.h>
#include <unistd.h>

#include "lib/Constants.h"
#include "lib/Logger.h"
#include "platform/FileIO.h"

namespace fs = std::filesystem;

namespace {

std::string errnoText(int error)
{
    return std::strerror(error);
}

std::optional<std::uint32_t> typeCode(int fd)
{
    unsigned char bytes[4];
    if (fgetxattr(fd, LocalFileStorageWriteStream::TYPE_CODE_ATTRIBUTE, bytes, sizeof bytes) != sizeof bytes)
        return std::nullopt;
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
        | std::uint32_t(bytes[3]);
}

// Failures are ignored: tmpfs and some file systems refuse user attributes.
void setTypeCode(int fd, std::uint32_t code)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(code >> 24), static_cast<unsigned char>(code >> 16),
                                    static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    fsetxattr(fd, LocalFileStorageWriteStream::TYPE_CODE_ATTRIBUTE, bytes, sizeof bytes, 0);
}

// A new hidden file beside `path`, opened for writing; -1 with errno set on failure.
int createSibling(const std::string& path, std::string& temporaryPath)
{
    const fs::path folder = fs::path(path).parent_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".quillmere-%08x.part", static_cast<unsigned>(random()));
        const std::string candidate = (folder / name).string();
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporaryPath = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

void log(const std::string& path, const char* what)
{
    applicationLog(std::string(LOG_LOCALFILE) + ":" + path + what, Logger::LogLevel::debug);
}

}  // namespace

LocalFileStorageWriteStream::LocalFileStorageWriteStream(std::string path, std::optional<std::uint64_t> size)
    : m_path(std::move(path)), m_size(size)
{
}

LocalFileStorageWriteStream::~LocalFileStorageWriteStream()
{
    if (!m_succeeded)
        cancelFile();
}

std::optional<StorageError> LocalFileStorageWriteStream::lastError() const
{
    AutoSync lock(m_mutex);
    return m_lastError;
}

void LocalFileStorageWriteStream::failLocked(const std::string& message)
{
    m_lastError = StorageError(StorageError::Code::fileCreationError, message);
}

void LocalFileStorageWriteStream::openFile()
{
    std::error_code ec;
    // Never remove a folder to place a file.
    if (fs::is_directory(fs::symlink_status(m_path, ec))) {
        failLocked(std::make_error_code(std::errc::is_a_directory).message());
        return;
    }
    const int fd = createSibling(m_path, m_temporaryPath);
    if (fd < 0) {
        failLocked(errnoText(errno));
        return;
    }
    m_file = fd;
    m_lastError.reset();
    m_orgTypeCode = typeCode(fd);
    setTypeCode(fd, TYPE_CODE_BEING_WRITTEN);
    if (m_size) {
        if (m_progress)
            m_progress->unpublish();
        m_progress = FileProgressPublisher::shared()->publish(m_path, *m_size);
    }
}

bool LocalFileStorageWriteStream::write(StorageByteView data)
{
    AutoSync lock(m_mutex);
    if (m_cancel)
        return false;
    if (m_file < 0) {
        openFile();
        if (m_lastError)
            return false;
    }
    const int fd = m_file;
    const auto progress = m_progress;
    lock.unlock();

    if (!data.empty() && !platform::writeAll(fd, data.data(), data.size())) {
        // A full disk or an I/O error: the file would lack bytes, so stop.
        const std::string message = errnoText(errno);
        AutoSync failed(m_mutex);
        failLocked(message);
        return false;
    }
    if (progress) {
        m_completed += data.size();
        progress->setCompletedUnitCount(m_completed);
    }
    return true;
}

void LocalFileStorageWriteStream::closeFile()
{
    AutoSync lock(m_mutex);
    if (m_file >= 0) {
        setTypeCode(m_file, m_orgTypeCode.value_or(0));
        // The bytes reach the disk before the file takes the destination's place.
        const bool synced = ::fsync(m_file) == 0;
        const int syncError = errno;
        const bool closed = ::close(m_file) == 0;
        const int closeError = errno;
        m_file = -1;
        std::error_code ec;
        if (!synced || !closed) {
            failLocked(errnoText(!synced ? syncError : closeError));
        } else {
            fs::rename(m_temporaryPath, m_path, ec);
            if (ec)
                failLocked(ec.message());
        }
        if (m_lastError) {
            fs::remove(m_temporaryPath, ec);
        } else {
            m_succeeded = true;
            log(m_path, " closed");
        }
    }
    if (m_progress) {
        m_progress->unpublish();
        m_progress.reset();
    }
}

void LocalFileStorageWriteStream::cancelFile()
{
    AutoSync lock(m_mutex);
    if (m_cancel)
        return;
    m_cancel = true;
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
        std::error_code ignored;
        fs::remove(m_temporaryPath, ignored);
    }
    if (m_progress) {
        m_progress->unpublish();
        m_progress.reset();
    }
    log(m_path, " canceled");
}
