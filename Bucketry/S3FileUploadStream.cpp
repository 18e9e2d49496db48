/*
 * Opens the source file once at construction and serves its bytes in order through read and
 * readInto, which share one descriptor and its file position. The size is taken from fstat at
 * open; it is what size() reports and what caps each read.
 */
#include "Bucketry/S3FileUploadStream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

S3FileUploadStream::S3FileUploadStream(const std::filesystem::path& path)
{
    m_fileHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat attributes {};
    // A folder opens for reading but has no bytes to give.
    if (m_fileHandle < 0 || ::fstat(m_fileHandle, &attributes) != 0 || !S_ISREG(attributes.st_mode)) {
        // On any failure the descriptor is closed and set to -1, which makes every later read
        // answer false or none.
        if (m_fileHandle >= 0)
            ::close(m_fileHandle);
        m_fileHandle = -1;
        m_s3Error = S3Error::fileOpenError();
        return;
    }
    m_size = static_cast<std::uint64_t>(attributes.st_size);
}

S3FileUploadStream::~S3FileUploadStream()
{
    if (m_fileHandle >= 0)
        ::close(m_fileHandle);
}

std::optional<S3Bytes> S3FileUploadStream::read(std::size_t size)
{
    S3Bytes buffer;
    if (!readInto(buffer, size))
        return std::nullopt;
    return buffer;
}

bool S3FileUploadStream::readInto(S3Bytes& buffer, std::size_t size)
{
    if (m_fileHandle < 0)
        return false;
    // Never more than the file announced: a huge request must not allocate its
    // whole count up front.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_size));
    buffer.resize(wanted);
    std::size_t filled = 0;
    while (filled < wanted) {
        const ssize_t got = ::read(m_fileHandle, buffer.data() + filled, wanted - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // End of file stops the loop; a request after the end gives an empty buffer, not a
        // failure.
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    // Example: 10 bytes left of a 100-byte file and a request of 4096 give wanted 100; read
    // returns 10, then 0, and the buffer shrinks to 10.
    buffer.resize(filled);
    return true;
}
