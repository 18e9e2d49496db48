// Writes a download into a new local file. Construction replaces a file (or link)
// at the path by an empty one; a directory there is never touched, and the stream
// then fails like any file that cannot be made. Check `error()` before use; the
// file stays open until the stream goes. Written on one delegate queue; no lock.
#pragma once

#include <filesystem>
#include <optional>

#include "Bucketry/S3DownloadStream.h"
#include "Bucketry/S3Error.h"

class S3FileDownloadStream : public S3DownloadStream {
public:
    explicit S3FileDownloadStream(const std::filesystem::path& path);
    ~S3FileDownloadStream() override;
    S3FileDownloadStream(const S3FileDownloadStream&) = delete;
    S3FileDownloadStream& operator=(const S3FileDownloadStream&) = delete;

    // "FileCreationError" when the file could not be made or opened.
    const std::optional<S3Error>& error() const { return m_s3Error; }
    // False when there is no open file or the write fails; that stops the transfer.
    bool write(S3ByteView data) override;

private:
    int m_fileHandle = -1;
    std::optional<S3Error> m_s3Error;
};
