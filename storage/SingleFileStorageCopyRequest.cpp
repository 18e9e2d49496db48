#include "storage/SingleFileStorageCopyRequest.h"

#include <sys/stat.h>
#include <vector>

#include "lib/Path.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/InternalPathToStorageItem.h"
#include "storage/LocalFileStorageItem.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"

namespace {

std::shared_ptr<StorageItem> rootOf(std::shared_ptr<StorageItem> item)
{
    while (auto parent = item->parent())
        item = parent;
    return item;
}

// The names from below the root down to the item.
std::vector<std::string> nameChain(std::shared_ptr<StorageItem> item)
{
    std::vector<std::string> names;
    for (; item && item->parent(); item = item->parent())
        names.push_back(item->name());
    return names;
}

// The same file on the local disk, whatever path reaches it (a linked folder, a
// fresh root from a path, a hard link).
bool sameLocalFile(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

}  // namespace

SingleFileStorageCopyRequest::SingleFileStorageCopyRequest(std::shared_ptr<StorageItem> fromFileItem,
                                                           std::shared_ptr<StorageItem> toFolderItem,
                                                           std::optional<std::string> fileName,
                                                           std::weak_ptr<StorageCopyRequestDelegate> delegate,
                                                           bool doNotConfirm, bool moves, bool notifies)
    : StorageCopyRequestBase(std::move(delegate), doNotConfirm),
      m_fromFileItem(std::move(fromFileItem)),
      m_toFolderItem(std::move(toFolderItem)),
      m_fileName(std::move(fileName)),
      m_moves(moves),
      m_notifies(notifies)
{
}

SingleFileStorageCopyRequest::SingleFileStorageCopyRequest(
    std::shared_ptr<StorageItem> fromFileItem, std::string toFolderPath,
    std::shared_ptr<InternalPathToStorageItemAccessor> accessor, std::optional<std::string> fileName,
    std::weak_ptr<StorageCopyRequestDelegate> delegate, bool doNotConfirm, bool moves, bool notifies)
    : StorageCopyRequestBase(std::move(delegate), doNotConfirm),
      m_toFolderPath(std::move(toFolderPath)),
      m_accessor(std::move(accessor)),
      m_fromFileItem(std::move(fromFileItem)),
      m_fileName(std::move(fileName)),
      m_moves(moves),
      m_notifies(notifies)
{
}

std::string SingleFileStorageCopyRequest::title() const
{
    std::string destination;
    if (m_toFolderPath)
        destination = *m_toFolderPath;
    else if (m_toFolderItem)
        destination = StorageItemUtil::path(*m_toFolderItem);
    return StringManager::shared().string(
        SystemInfos::effectiveLanguage(), StringID::storageSingleFileCopyRequest,
        {{"@SRC", Path::removeLastSeparator(StorageItemUtil::path(*m_fromFileItem))},
         {"@DST", Path::removeLastSeparator(destination)}});
}

double SingleFileStorageCopyRequest::progress() const
{
    if (m_completedUpload)
        return 100;
    if (m_uploadRequest)
        return m_uploadRequest->progress();
    return 0;
}

void SingleFileStorageCopyRequest::execute(Completion completion)
{
    if (m_state != State::waiting || m_completion)
        return;
    m_completion = std::move(completion);
    resolveToFolderItem();
}

void SingleFileStorageCopyRequest::stopSteps()
{
    StorageCopyRequestBase::stopSteps();
    if (m_internalPathToStorageItem)
        m_internalPathToStorageItem->cancel();
    if (m_proxyStream)
        m_proxyStream->fail();
    for (const auto& request : {m_downloadRequest, m_uploadRequest, m_deleteStorageRequest}) {
        if (request)
            request->cancel();
    }
}

std::string SingleFileStorageCopyRequest::fileName() const
{
    return m_fileName.value_or(m_fromFileItem->displayName());
}

void SingleFileStorageCopyRequest::resolveToFolderItem()
{
    if (m_toFolderItem) {
        prepareCopy();
        return;
    }
    m_internalPathToStorageItem =
        std::make_shared<InternalPathToStorageItem>(m_toFolderPath.value_or(""), true, m_accessor);
    auto me = std::static_pointer_cast<SingleFileStorageCopyRequest>(self());
    m_internalPathToStorageItem->execute(
        [me](std::shared_ptr<StorageItem> item, std::shared_ptr<StorageItem> root, std::optional<StorageError> error) {
            if (error) {
                me->complete(error);
                return;
            }
            me->m_internalPathToStorageItem.reset();
            // A local path's listings cannot be stopped: the cancel shows only here.
            if (me->completeIfCanceled())
                return;
            me->m_toFolderItem = std::move(item);
            me->m_toFolderRootItem = std::move(root);
            me->prepareCopy();
        });
}

bool SingleFileStorageCopyRequest::copiesOntoItself() const
{
    const auto localSource = std::dynamic_pointer_cast<LocalFileStorageItem>(m_fromFileItem);
    const auto localFolder = std::dynamic_pointer_cast<LocalFileStorageItem>(m_toFolderItem);
    if (localSource && localFolder)
        return sameLocalFile(localSource->localPath(), Path::join(localFolder->localPath(), fileName()));
    const auto sourceParent = m_fromFileItem->parent();
    if (!sourceParent || rootOf(sourceParent) != rootOf(m_toFolderItem))
        return false;
    const std::string name = fileName();
    return (name == m_fromFileItem->name() || name == m_fromFileItem->displayName())
        && nameChain(sourceParent) == nameChain(m_toFolderItem);
}

void SingleFileStorageCopyRequest::prepareCopy()
{
    if (copiesOntoItself()) {
        completeLater(StorageError(StorageError::Code::invalidPath, "the destination is the source file itself"));
        return;
    }
    if (m_doNotConfirm) {
        startCopy();
        return;
    }
    m_state = State::prepareConfirming;
    auto me = std::static_pointer_cast<SingleFileStorageCopyRequest>(self());
    runStep(m_toFolderItem->enumChildrenRequest(), [me] {
        me->findExistingNames(me->m_toFolderItem, me->m_fileName, *me->m_fromFileItem, [me] { me->startCopy(); });
    });
}

void SingleFileStorageCopyRequest::startCopy()
{
    m_state = State::copying;
    m_proxyStream = std::make_shared<ProxyStream>(m_fromFileItem, m_toFolderItem);
    const std::string name = fileName();
    m_downloadRequest = m_fromFileItem->downloadRequest(std::nullopt, m_proxyStream, name, false);
    m_uploadRequest = m_toFolderItem->uploadRequest(m_proxyStream, name, name, m_notifies);
    auto me = std::static_pointer_cast<SingleFileStorageCopyRequest>(self());
    // Kept here: a completion clears its field.
    const auto download = m_downloadRequest;
    const auto upload = m_uploadRequest;
    download->execute([me](std::optional<StorageError> error) { me->transferDidComplete(true, std::move(error)); });
    upload->execute([me](std::optional<StorageError> error) { me->transferDidComplete(false, std::move(error)); });
}

void SingleFileStorageCopyRequest::transferDidComplete(bool isDownload, std::optional<StorageError> error)
{
    if (error)
        m_proxyStream->fail();
    if (isDownload) {
        m_completedDownload = true;
        m_downloadRequest.reset();
        m_downloadStorageError = std::move(error);
        // A download ends its stream itself; one that did not must not leave the
        // upload waiting for bytes.
        m_proxyStream->closeWriter();
    } else {
        m_completedUpload = true;
        m_uploadRequest.reset();
        m_uploadStorageError = std::move(error);
        // An upload that stopped before taking every byte frees a blocked download.
        m_proxyStream->closeReader();
    }
    if (m_completedDownload && m_completedUpload)
        finishCopy();
}

void SingleFileStorageCopyRequest::finishCopy()
{
    if (!m_uploadStorageError && !m_downloadStorageError) {
        const std::uint64_t size = m_proxyStream->size();
        if (m_proxyStream->bytesWritten() != size || m_proxyStream->bytesRead() != size) {
            m_downloadStorageError = m_proxyStream->lastError().value_or(StorageError(
                StorageError::Code::networkError, "the copy moved " + std::to_string(m_proxyStream->bytesRead())
                                                      + " of " + std::to_string(size) + " bytes"));
        }
    }
    // Copied whole, though canceled: the move ends there and the source stays.
    if (m_moves && isCanceled() && !m_uploadStorageError && !m_downloadStorageError)
        m_deleteStorageError = StorageError(StorageError::Code::canceled, "");
    if (m_uploadStorageError || m_downloadStorageError || m_deleteStorageError || !m_moves) {
        complete();
        return;
    }
    m_deleteStorageRequest = m_fromFileItem->deleteRequest(m_notifies);
    auto me = std::static_pointer_cast<SingleFileStorageCopyRequest>(self());
    m_deleteStorageRequest->execute([me](std::optional<StorageError> error) {
        me->m_deleteStorageError = std::move(error);
        me->complete();
    });
}

void SingleFileStorageCopyRequest::complete()
{
    const bool stoppedByDownload = m_uploadStorageError && m_uploadStorageError->isCanceled() && !isCanceled()
        && m_downloadStorageError;
    if (m_uploadStorageError && !stoppedByDownload)
        completeLater(m_uploadStorageError);
    else if (m_downloadStorageError)
        completeLater(m_downloadStorageError);
    else
        completeLater(m_deleteStorageError);
}
