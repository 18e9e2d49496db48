/*
 * Copies one local file into a write stream. The read stream, the copy and the stream reference
 * are all built at construction. execute moves the open and the copy onto the global queue, then
 * returns to the main queue to drop the stream and report. The two flags limit cancel to the
 * window between those two points.
 */
#include "storage/LocalFileDownloadRequest.h"

#include "lib/Constants.h"
#include "lib/Logger.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"
#include "storage/LocalFileStorageReadStream.h"
#include "storage/StorageWriteStream.h"

// Member order matters here: m_readStream is built from the already set m_remotePath, and m_stream
// copies `stream` before m_copy takes it by move.
LocalFileDownloadRequest::LocalFileDownloadRequest(std::string remotePath, std::shared_ptr<StorageWriteStream> stream,
                                                   std::string streamName)
    : m_remotePath(std::move(remotePath)),
      m_readStream(std::make_shared<LocalFileStorageReadStream>(m_remotePath)),
      m_remoteSize(m_readStream->size()),
      m_stream(stream),
      m_streamName(std::move(streamName)),
      m_copy(std::make_shared<StorageStreamCopy>(m_readStream, std::move(stream)))
{
}

std::string LocalFileDownloadRequest::title() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageDownloadRequest,
                                          {{"@SRC", m_remotePath}, {"@DST", m_streamName}});
}

void LocalFileDownloadRequest::execute(Completion completion)
{
    // A second execute is ignored, so the copy runs once and the completion is called at most
    // once.
    if (m_executed)
        return;
    m_executed = true;
    applicationLog(std::string(LOG_LOCALFILE) + ":download " + m_remotePath + "[" + std::to_string(m_remoteSize)
                       + "] -> " + m_streamName,
                   Logger::LogLevel::debug);
    auto self = std::static_pointer_cast<LocalFileDownloadRequest>(shared_from_this());
    platform::DispatchQueue::global()->async([self, completion = std::move(completion)]() mutable {
        // A file that vanished or cannot be opened would copy as an empty file (its
        // size reads 0): fail instead. Opening also takes the size as it is now.
        auto error = self->m_readStream->open();
        if (error)
            self->m_stream->cancel();
        else
            error = self->m_copy->execute();  // ends the stream: closed when complete, else canceled
        platform::DispatchQueue::main()->async([self, error, completion = std::move(completion)] {
            // The stream reference is released on the main thread once the copy has ended it;
            // m_completed then turns cancel into a no-op.
            self->m_stream.reset();
            self->m_completed = true;
            if (completion)
                completion(error);
        });
    });
}

void LocalFileDownloadRequest::cancel()
{
    // Only between execute and the completion does a cancel reach the copy running on the global
    // queue.
    if (m_executed && !m_completed)
        m_copy->cancel();
}
