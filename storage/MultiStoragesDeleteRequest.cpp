#include "storage/MultiStoragesDeleteRequest.h"

#include <numeric>

#include "lib/Path.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "platform/Dispatch.h"
#include "storage/InternalPathToStorageItem.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"

MultiStoragesDeleteRequest::MultiStoragesDeleteRequest(std::vector<std::string> paths,
                                                       std::shared_ptr<InternalPathToStorageItemAccessor> accessor,
                                                       bool notifies)
    : m_paths(std::move(paths)), m_accessor(std::move(accessor)), m_notifies(notifies)
{
}

std::shared_ptr<MultiStoragesDeleteRequest> MultiStoragesDeleteRequest::me()
{
    return std::static_pointer_cast<MultiStoragesDeleteRequest>(shared_from_this());
}

std::string MultiStoragesDeleteRequest::pathListText() const
{
    return StorageItemUtil::pathListText(m_paths, false);
}

std::string MultiStoragesDeleteRequest::title() const
{
    const Language language = SystemInfos::effectiveLanguage();
    const std::string text = StringManager::shared().string(language, StringID::storageMultiFileFolderDeleteRequest,
                                                            {{"@DST", pathListText()}});
    switch (m_state) {
    case State::preparing:
        return StorageItemUtil::preparingTitle(text);
    case State::deleting:
        return m_currentRequest ? m_currentRequest->title() : text;
    default:
        return text;
    }
}

double MultiStoragesDeleteRequest::progress() const
{
    if (m_deleteRequests.empty())
        return 0;
    const double sum = std::accumulate(m_deleteRequests.begin(), m_deleteRequests.end(), 0.0,
                                       [](double total, const auto& entry) { return total + entry.request->progress(); });
    return sum / static_cast<double>(m_deleteRequests.size());
}

void MultiStoragesDeleteRequest::execute(Completion completion)
{
    if (m_state != State::waiting)
        return;
    m_completion = std::move(completion);
    prepare();
}

void MultiStoragesDeleteRequest::cancel()
{
    if (m_state == State::completed)
        return;
    if (m_currentRequest)
        m_currentRequest->cancel();
    if (m_internalPathToStorageItem)
        m_internalPathToStorageItem->cancel();
    // Between two resolutions nothing runs that a cancel could stop.
    if (m_state == State::preparing)
        m_canceled = true;
}

void MultiStoragesDeleteRequest::prepare()
{
    m_state = State::preparing;
    const bool named = !m_paths.empty();
    m_paths = Path::reducePaths(m_paths);
    if (named && m_paths.empty()) {
        completeLater(StorageError(StorageError::Code::invalidPath, ""));
        return;
    }
    resolveNext();
}

void MultiStoragesDeleteRequest::resolveNext()
{
    m_state = State::preparing;
    if (m_canceled) {
        completeLater(StorageError(StorageError::Code::canceled, ""));
        return;
    }
    auto self = me();
    if (m_pathIndex >= m_paths.size()) {
        platform::DispatchQueue::main()->async([self] { self->deleteNext(); });
        return;
    }
    m_internalPathToStorageItem = std::make_shared<InternalPathToStorageItem>(m_paths[m_pathIndex], false, m_accessor);
    m_internalPathToStorageItem->execute(
        [self](std::shared_ptr<StorageItem> item, std::shared_ptr<StorageItem> root, std::optional<StorageError> error) {
            self->pathResolved(std::move(item), std::move(root), std::move(error));
        });
}

void MultiStoragesDeleteRequest::pathResolved(std::shared_ptr<StorageItem> item, std::shared_ptr<StorageItem> root,
                                              std::optional<StorageError> error)
{
    if (!item) {
        completeLater(error.value_or(StorageError(StorageError::Code::fileOrFolderRemoved, "")));
        return;
    }
    m_deleteRequests.push_back({item->deleteRequest(m_notifies), std::move(root)});
    auto self = me();
    platform::DispatchQueue::main()->async([self] {
        ++self->m_pathIndex;
        self->resolveNext();
    });
}

void MultiStoragesDeleteRequest::deleteNext()
{
    if (m_canceled) {
        completeLater(StorageError(StorageError::Code::canceled, ""));
        return;
    }
    m_state = State::deleting;
    if (m_deleteRequestsIndex >= m_deleteRequests.size()) {
        completeLater(std::nullopt);
        return;
    }
    m_currentRequest = m_deleteRequests[m_deleteRequestsIndex].request;
    auto self = me();
    m_currentRequest->execute([self](std::optional<StorageError> error) {
        if (error) {
            self->completeLater(std::move(error));
            return;
        }
        ++self->m_deleteRequestsIndex;
        self->deleteNext();
    });
}

void MultiStoragesDeleteRequest::completeLater(std::optional<StorageError> error)
{
    auto self = me();
    platform::DispatchQueue::main()->async([self, error = std::move(error)] {
        self->m_state = State::completed;
        if (auto completion = std::move(self->m_completion)) {
            self->m_completion = nullptr;
            completion(error);
        }
    });
}
