// Writes a download into a local file without ever showing a partial one: the bytes
// go into a new temporary file beside the target (same folder, so the last step is a
// rename), and only `commit()` puts it in place, replacing whatever file or link was
// there. Until then, and after `discard()` or a stream dropped without a verdict,
// the target keeps its old file (or stays absent) and the temporary file is gone.
// A directory at the target is never touched: the stream then fails like a file that
// cannot be made. Check `error()` before use.
//
// Owner: a std::shared_ptr, held by whoever runs the download. Written on one
// delegate queue; `commit` or `discard` once, after the last write. No lock.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "Bucketry/S3DownloadStream.h"
#include "Bucketry/S3Error.h"

class S3FileDownloadStream : public S3DownloadStream {
public:
    explicit S3FileDownloadStream(const std::filesystem::path& path);
    ~S3FileDownloadStream() override;
    S3FileDownloadStream(const S3FileDownloadStream&) = delete;
    S3FileDownloadStream& operator=(const S3FileDownloadStream&) = delete;

    // "FileCreationError" when the temporary file could not be made.
    const std::optional<S3Error>& error() const { return m_s3Error; }
    // False when there is no open file or the write fails; that stops the transfer.
    bool write(S3ByteView data) override;

    // The whole object has arrived: flushes it to the disk and renames it over the
    // target. "FileCreationError" when that fails; the temporary file is then gone.
    std::optional<S3Error> commit();
    // The download failed or was cancelled: removes the temporary file.
    void discard();

    // The temporary file's path while there is one; for tests.
    const std::filesystem::path& temporaryPath() const { return m_temporaryPath; }

    // Bytes gathered before one write(2): chunks arrive in whatever size the socket
    // gave, and a write per chunk cost more than the copy into this buffer.
    static constexpr std::size_t WRITE_BLOCK_BYTES = 256 * 1024;

private:
    void closeFile();
    bool writeAll(const std::uint8_t* data, std::size_t size);
    bool flush();

    const std::filesystem::path m_path;
    std::filesystem::path m_temporaryPath;
    int m_fileHandle = -1;
    bool m_writeFailed = false;
    std::vector<std::uint8_t> m_buffer;  // not yet written; below WRITE_BLOCK_BYTES
    std::optional<S3Error> m_s3Error;
};
