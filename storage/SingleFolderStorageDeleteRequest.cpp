#include "storage/SingleFolderStorageDeleteRequest.h"

#include <numeric>

#include "lib/Path.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/LocalFileStorageItem.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemIdentity.h"
#include "storage/StorageItemUtil.h"

SingleFolderStorageDeleteRequest::SingleFolderStorageDeleteRequest(std::shared_ptr<StorageItem> folderItem,
                                                                   bool notifies, bool onlyWhenEmpty)
    : m_folderItem(std::move(folderItem)), m_notifies(notifies), m_onlyWhenEmpty(onlyWhenEmpty)
{
}

std::shared_ptr<SingleFolderStorageDeleteRequest> SingleFolderStorageDeleteRequest::me()
{
    return std::static_pointer_cast<SingleFolderStorageDeleteRequest>(shared_from_this());
}

std::string SingleFolderStorageDeleteRequest::title() const
{
    const Language language = SystemInfos::effectiveLanguage();
    const std::string text =
        StringManager::shared().string(language, StringID::storageSingleFolderDeleteRequest,
                                       {{"@DST", Path::removeLastSeparator(StorageItemUtil::path(*m_folderItem))}});
    return titleInState(text);
}

double SingleFolderStorageDeleteRequest::progress() const
{
    if (!m_deleteRequests || m_deleteRequests->empty())
        return 0;
    const double sum = std::accumulate(m_deleteRequests->begin(), m_deleteRequests->end(), 0.0,
                                       [](double total, const auto& request) { return total + request->progress(); });
    return sum / static_cast<double>(m_deleteRequests->size());
}

void SingleFolderStorageDeleteRequest::execute(Completion completion)
{
    if (m_state != State::waiting)
        return;
    m_completion = std::move(completion);
    m_state = State::preparing;
    auto self = me();
    // A linked folder goes as a link: listing it would empty what it points to.
    if (StorageItemIdentity::isLocalLink(*m_folderItem)) {
        m_deleteRequests = std::vector<std::shared_ptr<StorageRequest>>{
            m_onlyWhenEmpty ? m_folderItem->deleteIfEmptyRequest(m_notifies) : m_folderItem->deleteRequest(m_notifies)};
        m_deleteRequestsIndex = 0;
        deleteNext();
        return;
    }
    runStep(LocalFileStorageItem::enumEveryChildRequest(*m_folderItem), [self] { self->makeDeleteRequests(); });
}

void SingleFolderStorageDeleteRequest::cancel()
{
    if (m_state == State::waiting || m_state == State::completed)
        return;
    m_canceled = true;
    if (m_currentRequest)
        m_currentRequest->cancel();
}

void SingleFolderStorageDeleteRequest::runStep(std::shared_ptr<StorageRequest> request, std::function<void()> next)
{
    m_currentRequest = request;
    auto self = me();
    request->execute([self, next = std::move(next)](std::optional<StorageError> error) {
        self->m_currentRequest.reset();
        if (error) {
            self->completeLater(std::move(error));
            return;
        }
        next();
    });
}

void SingleFolderStorageDeleteRequest::makeDeleteRequests()
{
    if (m_canceled) {
        completeLater(StorageError(StorageError::Code::canceled, ""));
        return;
    }
    const auto children = LocalFileStorageItem::everyChildren(*m_folderItem);
    if (!children) {
        completeLater(StorageError(StorageError::Code::fileOrFolderRemoved, ""));
        return;
    }
    std::vector<std::shared_ptr<StorageRequest>> requests;
    for (const auto& child : *children) {
        // A linked folder goes as a link: what it points to is not this folder's.
        if (child->isFolder() && !StorageItemIdentity::isLocalLink(*child))
            requests.push_back(std::make_shared<SingleFolderStorageDeleteRequest>(child, m_notifies, m_onlyWhenEmpty));
        else
            requests.push_back(child->deleteRequest(m_notifies));
    }
    requests.push_back(m_onlyWhenEmpty ? m_folderItem->deleteIfEmptyRequest(m_notifies)
                                       : m_folderItem->deleteRequest(m_notifies));
    m_deleteRequests = std::move(requests);
    m_deleteRequestsIndex = 0;
    deleteNext();
}

void SingleFolderStorageDeleteRequest::deleteNext()
{
    m_state = State::deleting;
    // Everything deleted is a success, whenever a cancel came.
    if (m_deleteRequestsIndex >= m_deleteRequests->size()) {
        completeLater(std::nullopt);
        return;
    }
    if (m_canceled) {
        completeLater(StorageError(StorageError::Code::canceled, ""));
        return;
    }
    auto self = me();
    runStep((*m_deleteRequests)[m_deleteRequestsIndex], [self] {
        ++self->m_deleteRequestsIndex;
        self->deleteNext();
    });
}
