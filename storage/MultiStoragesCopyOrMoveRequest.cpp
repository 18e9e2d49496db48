#include "storage/MultiStoragesCopyOrMoveRequest.h"

#include "lib/Path.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "platform/Dispatch.h"
#include "storage/InternalPathToStorageItem.h"
#include "storage/SingleFileStorageCopyRequest.h"
#include "storage/SingleFolderStorageCopyRequest.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"

MultiStoragesCopyOrMoveRequest::MultiStoragesCopyOrMoveRequest(
    std::vector<std::string> paths, bool fromLocalFiles, std::shared_ptr<StorageItem> toStorageItem,
    std::shared_ptr<InternalPathToStorageItemAccessor> accessor, std::weak_ptr<StorageCopyRequestDelegate> delegate,
    bool moves, bool notifies)
    : StorageCopyRequestBase(std::move(delegate), false),
      MultiStoragesRequestSteps(std::move(paths), fromLocalFiles, std::move(accessor)),
      m_toStorageItem(std::move(toStorageItem)),
      m_moves(moves),
      m_notifies(notifies)
{
}

MultiStoragesCopyOrMoveRequest::MultiStoragesCopyOrMoveRequest(
    std::vector<std::string> paths, bool fromLocalFiles, std::string toLocalFolderPath,
    std::shared_ptr<InternalPathToStorageItemAccessor> accessor, std::weak_ptr<StorageCopyRequestDelegate> delegate,
    bool moves, bool notifies)
    : StorageCopyRequestBase(std::move(delegate), false),
      MultiStoragesRequestSteps(std::move(paths), fromLocalFiles, std::move(accessor)),
      m_toLocalFolderPath(std::move(toLocalFolderPath)),
      m_moves(moves),
      m_notifies(notifies)
{
}

std::shared_ptr<MultiStoragesCopyOrMoveRequest> MultiStoragesCopyOrMoveRequest::me()
{
    return std::static_pointer_cast<MultiStoragesCopyOrMoveRequest>(self());
}

std::string MultiStoragesCopyOrMoveRequest::pathListText() const
{
    return StorageItemUtil::pathListText(m_paths, m_fromLocalFiles);
}

std::string MultiStoragesCopyOrMoveRequest::title() const
{
    const Language language = SystemInfos::effectiveLanguage();
    const std::string destination = m_toStorageItem ? StorageItemUtil::path(*m_toStorageItem)
                                                    : m_toLocalFolderPath.value_or("");
    const std::string text =
        StringManager::shared().string(language, StringID::storageMultiFileFolderCopyRequest,
                                       {{"@SRC", pathListText()}, {"@DST", Path::removeLastSeparator(destination)}});
    return titleInState(text);
}

double MultiStoragesCopyOrMoveRequest::progress() const
{
    if (m_copyRequests.empty())
        return 0;
    double sum = 0;
    for (const auto& entry : m_copyRequests)
        sum += entry.done ? 100.0 : (entry.request ? entry.request->progress() : 0.0);
    return sum / static_cast<double>(m_copyRequests.size());
}

void MultiStoragesCopyOrMoveRequest::execute(Completion completion)
{
    if (m_state != State::waiting || m_completion)
        return;
    m_completion = std::move(completion);
    prepare();
}

void MultiStoragesCopyOrMoveRequest::stopSteps()
{
    StorageCopyRequestBase::stopSteps();
    cancelResolution();
    for (const auto& entry : m_copyRequests) {
        if (entry.request && !entry.done)
            entry.request->cancel();
    }
}

void MultiStoragesCopyOrMoveRequest::prepare()
{
    m_state = State::preparing;
    if (!reducePaths())
        return;
    if (m_toStorageItem) {
        makeNextCopyRequest();
        return;
    }
    m_internalPathToStorageItem = std::make_shared<InternalPathToStorageItem>(m_toLocalFolderPath.value_or(""), true,
                                                                              m_accessor);
    auto self = me();
    m_internalPathToStorageItem->execute(
        [self](std::shared_ptr<StorageItem> item, std::shared_ptr<StorageItem> root, std::optional<StorageError> error) {
            if (!item) {
                self->completeLater(error.value_or(StorageError(StorageError::Code::fileOrFolderRemoved, "")));
                return;
            }
            self->m_toStorageItem = std::move(item);
            self->m_toStorageRootItem = std::move(root);
            self->makeNextCopyRequest();
        });
}

void MultiStoragesCopyOrMoveRequest::makeNextCopyRequest()
{
    m_state = State::preparing;
    auto self = me();
    resolvePath([self] { self->makeNextCopyRequest(); }, [self] { self->executeNextCopyRequest(); });
}

void MultiStoragesCopyOrMoveRequest::addResolved(std::shared_ptr<StorageItem> item, std::shared_ptr<StorageItem> root)
{
    std::shared_ptr<StorageCopyRequestBase> child;
    if (item->isFolder()) {
        child = std::make_shared<SingleFolderStorageCopyRequest>(item, m_toStorageItem, std::nullopt, m_delegate,
                                                                 m_doNotConfirm, m_moves, m_notifies);
    } else {
        child = std::make_shared<SingleFileStorageCopyRequest>(item, m_toStorageItem, std::nullopt, m_delegate,
                                                               m_doNotConfirm, m_moves, m_notifies);
    }
    m_copyRequests.push_back({std::move(child), std::move(root), false});
}

void MultiStoragesCopyOrMoveRequest::executeNextCopyRequest()
{
    const bool allCopied = m_copyRequestsIndex >= m_copyRequests.size();
    // Everything copied (and moved) is a success, whenever a cancel came.
    if (!allCopied && endIfCanceled())
        return;
    m_state = State::copying;
    if (allCopied) {
        completeLater(std::nullopt);
        return;
    }
    const auto child = m_copyRequests[m_copyRequestsIndex].request;
    m_currentRequest = child;
    auto self = me();
    runInTurn(
        child, [self] { self->m_copyRequests[self->m_copyRequestsIndex].done = true; },
        [self, child] {
            if (child->doNotConfirm()) {
                self->m_doNotConfirm = true;
                for (const auto& entry : self->m_copyRequests)
                    entry.request->setDoNotConfirm(true);
            }
            ++self->m_copyRequestsIndex;
            self->executeNextCopyRequest();
        });
}
