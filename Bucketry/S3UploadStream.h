// The source of an upload: it announces its size, then gives its bytes in order.
// The upload asks for exactly the bytes it still needs and counts on getting all
// of them; fewer come only at the very end. No buffer at all means the source
// failed or was cancelled, and the upload stops as cancelled.
//
// The framework reads it on a thread of the upload's own (one per upload, for the
// single PUT and the multipart upload alike), never on the main thread, and a
// source may block there while it waits for data; it is never read from two
// threads at once. `size` may be asked from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "Bucketry/S3Types.h"

class S3UploadStream {
public:
    virtual ~S3UploadStream() = default;
    // The number of bytes the source gives in all.
    virtual std::uint64_t size() const = 0;
    // The next bytes, at most `size` of them.
    virtual std::optional<S3Bytes> read(std::size_t size) = 0;
    // The same into `buffer`, which then holds just those bytes; a source that can
    // reuses the buffer's room (the multipart upload hands the same one for every
    // part). False when `read` would give no buffer.
    virtual bool readInto(S3Bytes& buffer, std::size_t size)
    {
        auto bytes = read(size);
        if (!bytes)
            return false;
        buffer = std::move(*bytes);
        return true;
    }
};
