#include "Bucketry/S3FileDownloadStream.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <algorithm>
#include <random>
#include <unistd.h>

namespace {

constexpr int MAX_NAME_ATTEMPTS = 16;

// ".<name>.<random>.download" beside the target: hidden, and never a name that an
// object of the same folder is likely to have.
std::filesystem::path temporaryName(const std::filesystem::path& path)
{
    thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    return path.parent_path() / ("." + path.filename().string() + "." + suffix + ".download");
}

}  // namespace

S3FileDownloadStream::S3FileDownloadStream(const std::filesystem::path& path) : m_path(path)
{
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    // A download never replaces a folder or what it holds.
    if (path.filename().empty() || (!ec && status.type() == std::filesystem::file_type::directory)) {
        m_s3Error = S3Error::fileCreationError();
        return;
    }
    for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS && m_fileHandle < 0; ++attempt) {
        const std::filesystem::path candidate = temporaryName(path);
        // O_EXCL: never written through a file or a link that stands there already.
        m_fileHandle = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fileHandle >= 0)
            m_temporaryPath = candidate;
        else if (errno != EEXIST)
            break;
    }
    if (m_fileHandle < 0)
        m_s3Error = S3Error::fileCreationError();
}

S3FileDownloadStream::~S3FileDownloadStream()
{
    // Dropped without a verdict: nothing proves the object arrived whole.
    discard();
}

bool S3FileDownloadStream::write(S3ByteView data)
{
    if (m_fileHandle < 0 || m_writeFailed)
        return false;
    // A chunk that fills the block on its own goes straight out.
    if (m_buffer.empty() && data.size() >= WRITE_BLOCK_BYTES)
        return writeAll(data.data(), data.size());
    if (m_buffer.capacity() < WRITE_BLOCK_BYTES)
        m_buffer.reserve(WRITE_BLOCK_BYTES);
    const std::size_t room = WRITE_BLOCK_BYTES - m_buffer.size();
    const std::size_t taken = std::min(room, data.size());
    m_buffer.insert(m_buffer.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(taken));
    if (m_buffer.size() < WRITE_BLOCK_BYTES)
        return true;
    if (!flush())
        return false;
    return write(data.subspan(taken));
}

bool S3FileDownloadStream::flush()
{
    const bool written = writeAll(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return written;
}

bool S3FileDownloadStream::writeAll(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(m_fileHandle, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            m_writeFailed = true;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void S3FileDownloadStream::closeFile()
{
    if (m_fileHandle >= 0)
        ::close(m_fileHandle);
    m_fileHandle = -1;
}

std::optional<S3Error> S3FileDownloadStream::commit()
{
    if (m_fileHandle < 0 || m_writeFailed || !flush()) {
        discard();
        return S3Error::fileCreationError();
    }
    // On the disk before it takes the target's name: after a crash the target holds
    // the old file or the whole new one, never an empty or partial one.
    const bool flushed = ::fsync(m_fileHandle) == 0;
    const bool closed = ::close(m_fileHandle) == 0;
    m_fileHandle = -1;
    if (!flushed || !closed || ::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
        discard();
        return S3Error::fileCreationError();
    }
    m_temporaryPath.clear();
    return std::nullopt;
}

void S3FileDownloadStream::discard()
{
    closeFile();
    if (!m_temporaryPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_temporaryPath, ignored);
        m_temporaryPath.clear();
    }
}
