// How the tree follows running requests (their start and finish callbacks), and the
// history records of finished transfers.
#include <algorithm>
#include <chrono>

#include "lib/StringManager.h"
#include "s3storage/AmazonS3RenameRequest.h"
#include "s3storage/AmazonS3StorageChildItem.h"
#include "s3storage/AmazonS3StorageRootItem.h"
#include "s3storage/AmazonS3UploadRequest.h"
#include "storage/Application.h"
#include "storage/SingleFolderStorageCopyRequest.h"
#include "storage/StorageItemDelegate.h"

void AmazonS3StorageChildItem::startProcessing(const std::shared_ptr<StorageRequest>& request,
                                               const std::shared_ptr<AmazonS3StorageChildItem>& newItem)
{
    const auto root = this->root();
    if (!root)
        return;
    std::shared_ptr<AmazonS3StorageChildItem> displaced;
    if (root->isRenamingTarget(*newItem)) {
        // The item under a rename's new name shows only when the rename is done. A
        // folder copy gets its new folder here instead of looking for it.
        if (newItem->isFolder()) {
            const auto rename = root->renamingRequest(*newItem);
            if (const auto folderCopy = rename ? rename->folderCopyRequest() : nullptr)
                folderCopy->setFirstNewFolderItem(newItem);
        }
    } else if (m_children && !isListing()) {
        // While a listing runs, its end merges the new item in, as its pages do.
        const std::shared_ptr<StorageItem> self = sharedChild();
        const auto found = std::find_if(m_children->begin(), m_children->end(), [&](const auto& child) {
            return isSameName(child->m_s3File.name, newItem->m_s3File.name);
        });
        if (found != m_children->end()) {
            displaced = std::exchange(*found, newItem);
            root->notifyDelegates([&](StorageItemDelegate& delegate) {
                delegate.storageItemDidReplaceChild(self, displaced, newItem);
            });
        } else {
            m_children->push_back(newItem);
            root->notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidAddChild(self, newItem); });
        }
    }
    const auto processing = std::make_shared<Processing>();
    processing->newItem = newItem;
    processing->replaceItem = displaced;
    m_processings[request.get()] = processing;
}

void AmazonS3StorageChildItem::finishProcessing(const std::shared_ptr<StorageRequest>& request,
                                                const std::shared_ptr<AmazonS3StorageChildItem>& newItem,
                                                bool succeeded)
{
    const auto record = m_processings.find(request.get());
    std::shared_ptr<Processing> processing;
    if (record != m_processings.end()) {
        processing = record->second;
        m_processings.erase(record);
    }
    const auto root = this->root();
    if (!root)
        return;
    const std::shared_ptr<StorageItem> self = sharedChild();
    const bool renamingTarget = root->isRenamingTarget(*newItem);
    if (succeeded) {
        newItem->m_state = StorageItemState::normal;
        if (renamingTarget)
            root->setRenamingNewItem(newItem);
        else if (m_children)
            root->notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidChange(newItem); });
        return;
    }
    if (renamingTarget || !m_children)
        return;
    const auto found = std::find(m_children->begin(), m_children->end(), newItem);
    if (found == m_children->end())
        return;
    // The new item leaves the cache in its state; a listed item it displaced comes back.
    if (processing && processing->replaceItem) {
        const auto displaced = processing->replaceItem;
        *found = displaced;
        root->notifyDelegates(
            [&](StorageItemDelegate& delegate) { delegate.storageItemDidReplaceChild(self, newItem, displaced); });
    } else {
        const auto index = static_cast<std::size_t>(found - m_children->begin());
        m_children->erase(found);
        root->notifyDelegates(
            [&](StorageItemDelegate& delegate) { delegate.storageItemDidRemoveChild(self, newItem, index); });
    }
}

void AmazonS3StorageChildItem::uploadDidStart(const std::shared_ptr<StorageRequest>& request,
                                              const std::shared_ptr<AmazonS3StorageChildItem>& newItem)
{
    startProcessing(request, newItem);
}

void AmazonS3StorageChildItem::uploadDidFinish(const std::shared_ptr<StorageRequest>& request,
                                               const std::shared_ptr<AmazonS3StorageChildItem>& newItem,
                                               const std::optional<S3UploadFileResponse>& response,
                                               const std::optional<StorageError>& error, bool notifies)
{
    newItem->m_uploadRequest.reset();
    if (response) {
        newItem->m_s3File.size = response->size;
        newItem->m_s3File.modified = response->modified;
    }
    finishProcessing(request, newItem, response.has_value());
    const auto root = this->root();
    if (notifies && !(root && root->isRenamingTarget(*newItem)))
        didUpload(request, newItem, error);
}

void AmazonS3StorageChildItem::createFolderDidStart(const std::shared_ptr<StorageRequest>& request,
                                                    const std::shared_ptr<AmazonS3StorageChildItem>& newItem)
{
    startProcessing(request, newItem);
}

void AmazonS3StorageChildItem::createFolderDidFinish(const std::shared_ptr<StorageRequest>& request, bool created,
                                                     const std::shared_ptr<AmazonS3StorageChildItem>& newItem)
{
    finishProcessing(request, newItem, created);
}

void AmazonS3StorageChildItem::deleteDidStart()
{
    const auto root = this->root();
    if (!root || root->isRenamingOldItem(*this))
        return;
    m_state = StorageItemState::deleting;
    const std::shared_ptr<StorageItem> self = sharedChild();
    root->notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidChange(self); });
}

void AmazonS3StorageChildItem::deleteDidFinish(const std::shared_ptr<StorageRequest>& request,
                                               const std::optional<StorageError>& error, bool notifies)
{
    const auto root = this->root();
    if (!root || root->isRenamingOldItem(*this))
        return;
    const auto self = sharedChild();
    if (error) {
        m_state = StorageItemState::normal;
        root->notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidChange(self); });
    } else if (const auto parent = std::dynamic_pointer_cast<AmazonS3StorageChildItem>(m_parent.lock())) {
        parent->removeChild(self);
    }
    if (notifies)
        didDelete(request, self, error);
}

void AmazonS3StorageChildItem::downloadDidFinish(const std::shared_ptr<StorageRequest>& request,
                                                 const std::optional<StorageError>& error, bool notifies)
{
    const auto root = this->root();
    if (notifies && !(root && root->isRenamingOldItem(*this)))
        didDownload(request, sharedChild(), error);
}

void AmazonS3StorageChildItem::renameDidStart(const std::shared_ptr<AmazonS3RenameRequest>& request)
{
    const auto root = this->root();
    if (!root)
        return;
    const auto self = sharedChild();
    if (const auto parent = std::dynamic_pointer_cast<AmazonS3StorageItem>(m_parent.lock())) {
        auto renaming = std::make_shared<AmazonS3StorageRootItem::RenamingItem>();
        renaming->request = request;
        renaming->oldItem = self;
        root->startRenaming(AmazonS3StorageRootItem::renamingKey(*parent, request->newName(), isFolder()),
                            std::move(renaming));
    }
    m_state = StorageItemState::renaming;
    const std::shared_ptr<StorageItem> changed = self;
    root->notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidChange(changed); });
}

void AmazonS3StorageChildItem::renameDidFinish(const std::shared_ptr<AmazonS3RenameRequest>& request,
                                               const std::optional<StorageError>& error)
{
    const auto root = this->root();
    if (!root)
        return;
    const auto self = sharedChild();
    const auto parent = std::dynamic_pointer_cast<AmazonS3StorageChildItem>(m_parent.lock());
    const auto newItem = parent ? root->finishRenaming(*parent, request->newName(), isFolder(), *request) : nullptr;
    if (error) {
        m_state = StorageItemState::normal;
        const std::shared_ptr<StorageItem> changed = self;
        root->notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidChange(changed); });
        return;
    }
    if (!parent || !parent->m_children)
        return;
    const auto found = std::find(parent->m_children->begin(), parent->m_children->end(), self);
    if (found == parent->m_children->end())
        return;
    if (!newItem) {
        // The copy did not pass through this tree: the old name is gone all the same.
        parent->removeChild(self);
        return;
    }
    if (parent->isListing())
        parent->m_goneWhileListing.insert(m_s3File.name);
    *found = newItem;
    const std::shared_ptr<StorageItem> folder = parent;
    root->notifyDelegates(
        [&](StorageItemDelegate& delegate) { delegate.storageItemDidReplaceChild(folder, self, newItem); });
}

void AmazonS3StorageChildItem::permissionRead(const std::optional<StoragePermission>& permission)
{
    if (permission)
        m_permission = permission;
}

void AmazonS3StorageChildItem::removeChild(const std::shared_ptr<AmazonS3StorageChildItem>& child)
{
    if (!m_children)
        return;
    const auto found = std::find(m_children->begin(), m_children->end(), child);
    if (found == m_children->end())
        return;
    const auto index = static_cast<std::size_t>(found - m_children->begin());
    m_children->erase(found);
    if (isListing())
        m_goneWhileListing.insert(child->m_s3File.name);
    const std::shared_ptr<StorageItem> self = sharedChild();
    if (const auto root = this->root())
        root->notifyDelegates(
            [&](StorageItemDelegate& delegate) { delegate.storageItemDidRemoveChild(self, child, index); });
}

void AmazonS3StorageChildItem::didDownload(const std::shared_ptr<StorageRequest>&,
                                           const std::shared_ptr<AmazonS3StorageItem>& item,
                                           const std::optional<StorageError>& error)
{
    postTransferNotification(item, error, StringID::downloadNotificationMessage, VellumcrateNotify::Action::download);
}

void AmazonS3StorageChildItem::didUpload(const std::shared_ptr<StorageRequest>&,
                                         const std::shared_ptr<AmazonS3StorageItem>& item,
                                         const std::optional<StorageError>& error)
{
    postTransferNotification(item, error, StringID::uploadNotificationMessage, VellumcrateNotify::Action::put);
}

void AmazonS3StorageChildItem::didDelete(const std::shared_ptr<StorageRequest>&,
                                         const std::shared_ptr<AmazonS3StorageItem>& item,
                                         const std::optional<StorageError>& error)
{
    postTransferNotification(item, error, StringID::deleteNotificationMessage, VellumcrateNotify::Action::delete_);
}

void AmazonS3StorageItem::postTransferNotification(const std::shared_ptr<AmazonS3StorageItem>& item,
                                                   const std::optional<StorageError>& error, StringID textKey,
                                                   VellumcrateNotify::Action action) const
{
    if (error || !item || item->isFolder())
        return;
    // The bucket is the ancestor right below the root.
    std::string bucketName;
    for (auto ancestor = item->parent(); ancestor; ancestor = ancestor->parent()) {
        const auto above = ancestor->parent();
        if (!above || !above->parent()) {
            bucketName = ancestor->name();
            break;
        }
    }
    const auto application = Application::shared();
    if (!application)
        return;
    const auto account = application->accountOfStorageItem(*this);
    if (!account)
        return;
    const StringManager& strings = StringManager::shared();
    auto notify = std::make_shared<VellumcrateNotify>(VellumcrateNotify{
        .valid = true,
        .id = std::nullopt,
        .room = "",
        .action = action,
        .path = "/" + bucketName + item->path(false),
        .date = std::chrono::system_clock::now(),
        .message = {.en = strings.string(Language::en, textKey), .ja = strings.string(Language::ja, textKey)},
        .meta = std::nullopt,
        .localPath = std::nullopt,
    });
    application->addHistories(account, {std::move(notify)});
}
