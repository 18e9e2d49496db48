#include "storage/LocalFileUploadRequest.h"

#include "lib/Constants.h"
#include "lib/Logger.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"
#include "storage/LocalFileStorageWriteStream.h"
#include "storage/StorageReadStream.h"

LocalFileUploadRequest::LocalFileUploadRequest(std::shared_ptr<StorageReadStream> stream, std::string streamName,
                                               std::string remotePath, Execution execution, DidComplete completion)
    : m_stream(std::move(stream)),
      m_streamName(std::move(streamName)),
      m_remotePath(std::move(remotePath)),
      m_copy(std::make_shared<StorageStreamCopy>(
          m_stream, std::make_shared<LocalFileStorageWriteStream>(m_remotePath, m_stream->size()))),
      m_execution(std::move(execution)),
      m_completion(std::move(completion))
{
}

std::string LocalFileUploadRequest::title() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageUploadRequest,
                                          {{"@SRC", m_streamName}, {"@DST", m_remotePath}});
}

void LocalFileUploadRequest::execute(Completion completion)
{
    if (m_executed)
        return;
    m_executed = true;
    applicationLog(std::string(LOG_LOCALFILE) + ":upload " + m_streamName + " -> " + m_remotePath,
                   Logger::LogLevel::debug);
    auto self = std::static_pointer_cast<LocalFileUploadRequest>(shared_from_this());
    platform::DispatchQueue::global()->async([self, completion = std::move(completion)]() mutable {
        // An empty source has to say that it ended empty before an empty file is
        // stored: a pipe whose source grew says it did not.
        std::optional<StorageError> error;
        if (self->m_stream->size() == 0 && !self->m_stream->read(0)) {
            error = self->m_stream->lastError().value_or(
                StorageError(StorageError::Code::networkError, "the source gave no data"));
            self->m_stream->close();
        } else {
            error = self->m_copy->execute();
        }
        platform::DispatchQueue::main()->async([self, error, completion = std::move(completion)] {
            self->m_completed = true;
            if (self->m_completion)
                self->m_completion(*self, error);
            if (completion)
                completion(error);
        });
    });
    platform::DispatchQueue::main()->async([self] {
        if (self->m_execution)
            self->m_execution(*self);
    });
}

void LocalFileUploadRequest::cancel()
{
    if (m_executed && !m_completed)
        m_copy->cancel();
}
