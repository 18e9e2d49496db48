#include "storage/SingleFolderStorageCopyRequest.h"

#include <numeric>

#include "lib/Path.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/LocalFileStorageItem.h"
#include "storage/SingleFileStorageCopyRequest.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"

namespace {

StorageError intoItself()
{
    return StorageError(StorageError::Code::invalidPath, "a folder cannot be copied into itself or a folder inside it");
}

}  // namespace

SingleFolderStorageCopyRequest::SingleFolderStorageCopyRequest(std::shared_ptr<StorageItem> fromFolderItem,
                                                               std::shared_ptr<StorageItem> toFolderItem,
                                                               std::optional<std::string> folderName,
                                                               std::weak_ptr<StorageCopyRequestDelegate> delegate,
                                                               bool doNotConfirm, bool moves, bool notifies)
    : StorageCopyRequestBase(std::move(delegate), doNotConfirm),
      m_fromFolderItem(std::move(fromFolderItem)),
      m_toFolderItem(std::move(toFolderItem)),
      m_folderName(folderName.value_or(m_fromFolderItem->displayName())),
      m_moves(moves),
      m_notifies(notifies)
{
}

std::shared_ptr<SingleFolderStorageCopyRequest> SingleFolderStorageCopyRequest::me()
{
    return std::static_pointer_cast<SingleFolderStorageCopyRequest>(self());
}

std::string SingleFolderStorageCopyRequest::title() const
{
    const Language language = SystemInfos::effectiveLanguage();
    const std::string text = StringManager::shared().string(
        language, StringID::storageMultiFileFolderCopyRequest,
        {{"@SRC", Path::removeLastSeparator(StorageItemUtil::path(*m_fromFolderItem))},
         {"@DST", Path::removeLastSeparator(StorageItemUtil::path(*m_toFolderItem))}});
    return titleInState(text);
}

double SingleFolderStorageCopyRequest::progress() const
{
    if (!m_copyRequests || m_copyRequests->empty())
        return 0;
    const double sum = std::accumulate(m_copyRequests->begin(), m_copyRequests->end(), 0.0,
                                       [](double total, const auto& child) { return total + child->progress(); });
    return sum / static_cast<double>(m_copyRequests->size());
}

void SingleFolderStorageCopyRequest::execute(Completion completion)
{
    if (m_state != State::waiting || m_completion)
        return;
    m_completion = std::move(completion);
    if (auto error = refusal()) {
        completeLater(std::move(error));
        return;
    }
    m_isLink = StorageItemIdentity::isLocalLink(*m_fromFolderItem);
    if (m_doNotConfirm) {
        createDestinationFolder();
        return;
    }
    m_state = State::prepareConfirming;
    auto self = me();
    runStep(m_toFolderItem->enumChildrenRequest(), [self] {
        self->findExistingNames(self->m_toFolderItem, self->m_folderName, *self->m_fromFolderItem,
                                [self] { self->createDestinationFolder(); });
    });
}

std::optional<StorageError> SingleFolderStorageCopyRequest::refusal() const
{
    if (StorageItemIdentity::isSameOrInside(*m_toFolderItem, *m_fromFolderItem))
        return intoItself();
    // Into its own parent under its own name: the new folder would be the source.
    const auto parent = m_fromFolderItem->parent();
    if (parent && StorageItemIdentity::isSame(*parent, *m_toFolderItem)
        && StorageItemUtil::sameName(m_folderName, m_fromFolderItem->displayName()))
        return intoItself();
    if (const auto identity = StorageItemIdentity::localIdentity(*m_fromFolderItem)) {
        if (std::find(m_descent.begin(), m_descent.end(), *identity) != m_descent.end()) {
            return StorageError(StorageError::Code::invalidPath,
                                "a link leads back to a folder that holds it: "
                                    + Path::removeLastSeparator(StorageItemUtil::path(*m_fromFolderItem)));
        }
    }
    return std::nullopt;
}

void SingleFolderStorageCopyRequest::stopSteps()
{
    StorageCopyRequestBase::stopSteps();
    if (m_copyRequests) {
        for (const auto& child : *m_copyRequests)
            child->cancel();
    }
    if (m_deleteFolderRequest)
        m_deleteFolderRequest->cancel();
}

void SingleFolderStorageCopyRequest::createDestinationFolder()
{
    m_state = State::preparing;
    auto self = me();
    runStep(m_toFolderItem->createFolderRequest(m_folderName, std::nullopt), [self] { self->listDestination(); });
}

void SingleFolderStorageCopyRequest::listDestination()
{
    auto self = me();
    runStep(LocalFileStorageItem::enumEveryChildRequest(*m_toFolderItem), [self] { self->findNewFolder(); });
}

void SingleFolderStorageCopyRequest::findNewFolder()
{
    std::shared_ptr<StorageItem> newFolder = m_firstNewFolderItem;
    if (!newFolder) {
        const auto listed = LocalFileStorageItem::everyChildren(*m_toFolderItem);
        for (const auto& child : listed.value_or(StorageItem::Children{})) {
            if (child->isFolder() && StorageItemUtil::sameName(child->displayName(), m_folderName)) {
                newFolder = child;
                break;
            }
        }
    }
    if (!newFolder) {
        completeLater(StorageError(StorageError::Code::fileOrFolderRemoved, ""));
        return;
    }
    // Never the source itself, whichever way the destination led there.
    if (StorageItemIdentity::isSame(*newFolder, *m_fromFolderItem)) {
        completeLater(intoItself());
        return;
    }
    auto self = me();
    runStep(LocalFileStorageItem::enumEveryChildRequest(*m_fromFolderItem),
            [self, newFolder] { self->makeChildRequests(newFolder); });
}

void SingleFolderStorageCopyRequest::makeChildRequests(const std::shared_ptr<StorageItem>& newFolder)
{
    const auto children = LocalFileStorageItem::everyChildren(*m_fromFolderItem);
    if (!children) {
        completeLater(StorageError(StorageError::Code::fileOrFolderRemoved, ""));
        return;
    }
    // What lies behind a link is copied, never deleted.
    const bool throughLink = m_insideLink || m_isLink;
    const bool childMoves = m_moves && !throughLink;
    auto descent = m_descent;
    if (const auto identity = StorageItemIdentity::localIdentity(*m_fromFolderItem))
        descent.push_back(*identity);

    std::vector<std::shared_ptr<StorageCopyRequestBase>> requests;
    for (const auto& child : *children) {
        if (child->isFolder()) {
            auto folder = std::make_shared<SingleFolderStorageCopyRequest>(
                child, newFolder, child->displayName(), m_delegate, m_doNotConfirm, childMoves, m_notifies);
            folder->setDescent(descent, throughLink);
            requests.push_back(std::move(folder));
        } else {
            requests.push_back(std::make_shared<SingleFileStorageCopyRequest>(
                child, newFolder, std::nullopt, m_delegate, m_doNotConfirm, childMoves, m_notifies));
        }
    }
    m_copyRequests = std::move(requests);
    m_copyRequestsIndex = 0;
    copyNext();
}

void SingleFolderStorageCopyRequest::copyNext()
{
    m_state = State::copying;
    if (m_copyRequestsIndex < m_copyRequests->size()) {
        auto self = me();
        // A copy's last child is its last work: once that is done, a cancel changes nothing.
        const bool finishesWork = !m_moves && m_copyRequestsIndex + 1 == m_copyRequests->size();
        runStep((*m_copyRequests)[m_copyRequestsIndex], [self] { self->childCopied(); }, finishesWork);
        return;
    }
    if (m_moves) {
        deleteSourceFolder();
        return;
    }
    completeLater(std::nullopt);
}

void SingleFolderStorageCopyRequest::childCopied()
{
    if ((*m_copyRequests)[m_copyRequestsIndex]->doNotConfirm()) {
        m_doNotConfirm = true;
        for (const auto& child : *m_copyRequests)
            child->setDoNotConfirm(true);
    }
    ++m_copyRequestsIndex;
    copyNext();
}

void SingleFolderStorageCopyRequest::deleteSourceFolder()
{
    if (m_insideLink || !m_fromFolderItem->canDelete()) {
        completeLater(std::nullopt);
        return;
    }
    // A link goes itself (never what it points to); a real folder only when the moves
    // have emptied it: anything left was never copied.
    m_deleteFolderRequest = m_isLink ? m_fromFolderItem->deleteRequest(m_notifies)
                                     : m_fromFolderItem->deleteIfEmptyRequest(m_notifies);
    auto self = me();
    m_deleteFolderRequest->execute([self](std::optional<StorageError> error) { self->completeLater(error); });
}

void SingleFolderStorageCopyRequest::setDescent(std::vector<StorageItemIdentity::LocalIdentity> descent,
                                                bool insideLink)
{
    m_descent = std::move(descent);
    m_insideLink = insideLink;
}
