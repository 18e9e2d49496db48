#include "storage/StorageStreamCopy.h"

#include <algorithm>

#include "storage/StorageReadStream.h"
#include "storage/StorageWriteStream.h"

namespace {

StorageError sourceError(const std::string& message)
{
    return StorageError(StorageError::Code::networkError, message);
}

}  // namespace

StorageStreamCopy::StorageStreamCopy(std::shared_ptr<StorageReadStream> readStream,
                                     std::shared_ptr<StorageWriteStream> writeStream)
    : m_readStream(std::move(readStream)), m_writeStream(std::move(writeStream))
{
}

void StorageStreamCopy::cancel()
{
    AutoSync lock(m_mutex);
    m_cancel = true;
}

double StorageStreamCopy::progress() const
{
    AutoSync lock(m_mutex);
    return m_progress;
}

bool StorageStreamCopy::isCanceled() const
{
    AutoSync lock(m_mutex);
    return m_cancel;
}

std::optional<StorageError> StorageStreamCopy::execute()
{
    const std::uint64_t total = m_readStream->size();
    std::uint64_t remaining = total;
    std::optional<StorageError> error;

    // The local write stream creates its file at the first write, so an empty source
    // still leaves an empty file; a failure to open shows again at the next write.
    m_writeStream->write(StorageByteView());

    bool canceled = isCanceled();
    while (!canceled && !error && remaining > 0) {
        const auto chunk = static_cast<std::size_t>(std::min(remaining, STORAGE_STREAM_COPY_CHUNK_SIZE));
        auto data = m_readStream->read(chunk);
        if (!data) {
            // A pipe closed early or an unreadable source may say nothing; that is
            // still no file.
            error = m_readStream->lastError().value_or(sourceError("the source gave no data"));
        } else if (data->size() != chunk) {
            error = sourceError("the source ended after " + std::to_string(total - remaining + data->size()) + " of "
                                + std::to_string(total) + " bytes");
        } else if (!m_writeStream->take(std::move(*data))) {
            error = m_writeStream->lastError().value_or(
                StorageError(StorageError::Code::fileCreationError, "the destination refused the data"));
        }
        if (error)
            break;
        remaining -= chunk;
        {
            AutoSync lock(m_mutex);
            m_progress = static_cast<double>(total - remaining) * 100.0 / static_cast<double>(total);
        }
        if (remaining > 0)
            canceled = isCanceled();
    }

    if (canceled && !error)
        error = StorageError(StorageError::Code::canceled, "");
    if (error) {
        m_writeStream->cancel();
    } else {
        m_writeStream->close();
        // Finishing can fail too (the local file is moved into place at close).
        error = m_writeStream->lastError();
    }
    m_readStream->close();
    return error;
}
