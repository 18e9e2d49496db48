#include "storage/MultiStoragesDeleteRequest.h"

#include <numeric>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"

MultiStoragesDeleteRequest::MultiStoragesDeleteRequest(std::vector<std::string> paths,
                                                       std::shared_ptr<InternalPathToStorageItemAccessor> accessor,
                                                       bool notifies)
    : MultiStoragesRequestSteps(std::move(paths), false, std::move(accessor)), m_notifies(notifies)
{
}

std::shared_ptr<MultiStoragesDeleteRequest> MultiStoragesDeleteRequest::me()
{
    return std::static_pointer_cast<MultiStoragesDeleteRequest>(shared_from_this());
}

std::string MultiStoragesDeleteRequest::pathListText() const
{
    return StorageItemUtil::pathListText(m_paths, m_fromLocalFiles);
}

std::string MultiStoragesDeleteRequest::title() const
{
    const Language language = SystemInfos::effectiveLanguage();
    const std::string text = StringManager::shared().string(language, StringID::storageMultiFileFolderDeleteRequest,
                                                            {{"@DST", pathListText()}});
    return titleInState(text);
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
    cancelResolution();
    // Kept for the next step too: a deletion that had done its work when the cancel
    // came still reports success, and no further deletion may start after it.
    m_canceled = true;
}

void MultiStoragesDeleteRequest::prepare()
{
    m_state = State::preparing;
    if (reducePaths())
        resolveNext();
}

void MultiStoragesDeleteRequest::resolveNext()
{
    m_state = State::preparing;
    auto self = me();
    resolvePath([self] { self->resolveNext(); }, [self] { self->deleteNext(); });
}

void MultiStoragesDeleteRequest::addResolved(std::shared_ptr<StorageItem> item, std::shared_ptr<StorageItem> root)
{
    m_deleteRequests.push_back({item->deleteRequest(m_notifies), std::move(root)});
}

void MultiStoragesDeleteRequest::deleteNext()
{
    const bool allDeleted = m_deleteRequestsIndex >= m_deleteRequests.size();
    // Everything deleted is a success, whenever a cancel came.
    if (!allDeleted && endIfCanceled())
        return;
    m_state = State::deleting;
    if (allDeleted) {
        completeLater(std::nullopt);
        return;
    }
    m_currentRequest = m_deleteRequests[m_deleteRequestsIndex].request;
    auto self = me();
    runInTurn(m_currentRequest, nullptr, [self] {
        ++self->m_deleteRequestsIndex;
        self->deleteNext();
    });
}
