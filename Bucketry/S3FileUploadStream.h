// An upload source over one local file, opened when the stream is made. Check
// `error()` before use: a file that cannot be opened (or is a folder) gives
// "FileOpenError", size 0, and a stream that answers no buffer. Read from one
// thread at a time; no lock.
#pragma once

#include <filesystem>
#include <optional>

#include "Bucketry/S3Error.h"
#include "Bucketry/S3UploadStream.h"

class S3FileUploadStream : public S3UploadStream {
public:
    explicit S3FileUploadStream(const std::filesystem::path& path);
    ~S3FileUploadStream() override;
    S3FileUploadStream(const S3FileUploadStream&) = delete;
    S3FileUploadStream& operator=(const S3FileUploadStream&) = delete;

    const std::optional<S3Error>& error() const { return m_s3Error; }

    // The file's size when the stream was made.
    std::uint64_t size() const override { return m_size; }
    // Up to `size` bytes from the current position, in a buffer no larger than the
    // file: fewer at the end of the file, an empty buffer after it, none when the
    // file cannot be read.
    std::optional<S3Bytes> read(std::size_t size) override;
    // Reads into the buffer's room; zero-fills only room it never had.
    bool readInto(S3Bytes& buffer, std::size_t size) override;

private:
    int m_fileHandle = -1;
    std::uint64_t m_size = 0;
    std::optional<S3Error> m_s3Error;
};
