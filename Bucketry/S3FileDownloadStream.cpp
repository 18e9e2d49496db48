#include "Bucketry/S3FileDownloadStream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

S3FileDownloadStream::S3FileDownloadStream(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    // A download never removes a folder or what it holds.
    if (!ec && status.type() == std::filesystem::file_type::directory) {
        m_s3Error = S3Error::fileCreationError();
        return;
    }
    // Whatever else stands there goes; a failure shows when the file is made.
    if (!ec && status.type() != std::filesystem::file_type::not_found)
        std::filesystem::remove(path, ec);

    // O_EXCL: a file that reappeared since the removal is not written through, and
    // a link planted there is not followed.
    m_fileHandle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fileHandle < 0)
        m_s3Error = S3Error::fileCreationError();
}

S3FileDownloadStream::~S3FileDownloadStream()
{
    if (m_fileHandle >= 0)
        ::close(m_fileHandle);
}

bool S3FileDownloadStream::write(S3ByteView data)
{
    if (m_fileHandle < 0)
        return false;
    const std::uint8_t* next = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fileHandle, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}
