/*
 * Renames an item by copying it to the new name inside the same parent; for a folder, the old
 * folder is deleted afterwards, and for a file only the copy runs here. execute builds the
 * sub-requests, then the steps chain through callbacks: an optional listing of the parent,
 * listParent on the server, checkName, copy and deleteOldFolder. Between steps, stopsHere checks
 * m_canceled. Every route ends in end, which acts only while m_running holds and posts the tree's
 * completion before the caller's. The request passes itself to the copy as its overwrite delegate.
 */
#include "s3storage/AmazonS3RenameRequest.h"

#include <algorithm>
#include <utility>

#include "Bucketry/S3Bucket.h"
#include "Bucketry/S3Request.h"
#include "lib/Constants.h"
#include "lib/Path.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "platform/Dispatch.h"
#include "s3storage/AmazonS3StorageChildItem.h"
#include "s3storage/AmazonS3StorageRootItem.h"
#include "s3storage/AmazonS3StorageError.h"
#include "storage/SingleFileStorageCopyRequest.h"
#include "storage/SingleFolderStorageCopyRequest.h"
#include "storage/SingleFolderStorageDeleteRequest.h"
#include "storage/StorageItemUtil.h"

AmazonS3RenameRequest::AmazonS3RenameRequest(std::shared_ptr<StorageItem> storageItem, std::string newName,
                                             Execution execution, ItemCompletion completion)
    : m_storageItem(std::move(storageItem)),
      m_newName(std::move(newName)),
      m_execution(std::move(execution)),
      m_completion(std::move(completion))
{
}

// shared_from_this needs an owning shared pointer, so execute must not run on an object that no
// shared pointer holds.
std::shared_ptr<AmazonS3RenameRequest> AmazonS3RenameRequest::me()
{
    return std::static_pointer_cast<AmazonS3RenameRequest>(shared_from_this());
}

std::string AmazonS3RenameRequest::title() const
{
    return StringManager::shared().string(
        SystemInfos::effectiveLanguage(), StringID::storageRenameRequest,
        {{"@TARGET", Path::removeLastSeparator(StorageItemUtil::path(*m_storageItem))}});
}

double AmazonS3RenameRequest::progress() const
{
    const double copied = m_copyRequest ? m_copyRequest->progress() : 0.0;
    if (!m_deleteRequest)
        return copied;
    // For a folder the two halves weigh equally: a finished copy at 100 and a delete at 40 give
    // 70.
    return (copied + m_deleteRequest->progress()) / 2.0;
}

void AmazonS3RenameRequest::execute(Completion completion)
{
    // A second execute does nothing, so the caller's completion is never replaced.
    if (m_executed)
        return;
    m_executed = true;
    m_running = true;
    m_callerCompletion = std::move(completion);
    m_startText = StorageItemUtil::logItemRequest(LOG_AMAZONS3, "rename file", *m_storageItem);
    if (!AmazonS3StorageItem::isValidNewName(m_newName)) {
        // Refused before the tree hears of the rename, so it has nothing to undo.
        m_completion = nullptr;
        end(StorageError(StorageError::Code::invalidPath, ""));
        return;
    }
    const auto self = me();
    const auto parent = m_storageItem->parent();
    if (parent) {
        // A folder whose listing still runs shows only part of its names.
        const auto listing = std::dynamic_pointer_cast<AmazonS3StorageChildItem>(parent);
        if (!parent->children() || (listing && listing->isListing()))
            m_enumRequest = parent->enumChildrenRequest();
        if (m_storageItem->isFolder()) {
            m_folderCopyRequest = std::make_shared<SingleFolderStorageCopyRequest>(m_storageItem, parent, m_newName,
                                                                                   self, true, false, false);
            m_copyRequest = m_folderCopyRequest;
            m_deleteRequest = std::make_shared<SingleFolderStorageDeleteRequest>(m_storageItem, false, true);
        } else {
            m_copyRequest = std::make_shared<SingleFileStorageCopyRequest>(m_storageItem, parent, m_newName, self,
                                                                           true, true, false);
        }
    }
    // Before any step: the tree registers the rename before the copy's upload or
    // folder creation asks whether it belongs to one.
    platform::DispatchQueue::main()->async([self] {
        if (self->m_execution)
            self->m_execution(self);
    });
    // When the parent is gone, the execution callback has still been posted, so the tree hears the
    // start and then this failure.
    if (!parent) {
        end(StorageError(StorageError::Code::fileOrFolderRemoved, ""));
        return;
    }
    if (!m_enumRequest) {
        listParent();
        return;
    }
    m_enumRequest->execute([self](std::optional<StorageError> error) {
        if (error) {
            self->end(std::move(error));
            return;
        }
        // The listing can succeed after cancel() was called; stopsHere turns that case into a
        // canceled end.
        if (!self->stopsHere())
            self->listParent();
    });
}

void AmazonS3RenameRequest::cancel()
{
    // Before execute or after end nothing is running, so the flag stays false and no sub-request
    // is touched.
    if (!m_running)
        return;
    m_canceled = true;
    if (m_enumRequest)
        m_enumRequest->cancel();
    if (m_listRequest)
        m_listRequest->cancel();
    if (m_copyRequest)
        m_copyRequest->cancel();
    if (m_deleteRequest)
        m_deleteRequest->cancel();
}

bool AmazonS3RenameRequest::stopsHere()
{
    if (!m_canceled)
        return false;
    // Both completions receive the framework's cancel error, mapped to a storage error.
    end(storageError(S3Error::canceled()));
    return true;
}

void AmazonS3RenameRequest::confirmOverwrite(const std::shared_ptr<StorageCopyRequestBase>&, const std::string&,
                                             Answer answer)
{
    // Any overwrite question from the copy is answered with abort, in a later turn of the main
    // queue; checkName has already refused taken names before the copy starts.
    platform::DispatchQueue::main()->async(
        [answer = std::move(answer)] { answer(OverwriteConfirmResult::abort, true); });
}

void AmazonS3RenameRequest::listParent()
{
    // The tree's own listing would replace the cached items, the old one among them,
    // and the end could no longer put the new item in its place: list beside it.
    const auto parent = std::dynamic_pointer_cast<AmazonS3StorageChildItem>(m_storageItem->parent());
    // A parent that is not a child item, or that has no bucket, ends the rename as removed.
    if (!parent || !parent->s3Bucket()) {
        end(StorageError(StorageError::Code::fileOrFolderRemoved, ""));
        return;
    }
    const auto self = me();
    m_listRequest = parent->s3Bucket()->list(
        parent->path(false), [self](std::shared_ptr<S3Request>, std::vector<S3File> files, std::optional<S3Error> s3Error) {
            // A listing error ends the rename without the cancel check, since end acts only once
            // either way.
            if (s3Error) {
                self->end(storageError(*s3Error));
                return;
            }
            if (self->stopsHere())
                return;
            std::vector<std::string> names;
            names.reserve(files.size());
            for (const S3File& file : files)
                names.push_back(file.name);
            self->checkName(names);
        });
}

bool AmazonS3RenameRequest::anotherRenameTakesTheName() const
{
    // Its new item stays out of the cache and the server may not have it yet.
    const auto item = std::dynamic_pointer_cast<AmazonS3StorageItem>(m_storageItem);
    const auto parent = std::dynamic_pointer_cast<AmazonS3StorageItem>(m_storageItem->parent());
    const auto root = item ? item->root() : nullptr;
    if (!root || !parent)
        return false;
    // The key includes whether the item is a folder, so it matches only renames of the same kind
    // to the same name in the same parent.
    const auto other =
        root->renamingRequest(AmazonS3StorageRootItem::renamingKey(*parent, m_newName, item->isFolder()));
    // The registry may hold this very request; only a different one counts.
    return other && other.get() != this;
}

void AmazonS3RenameRequest::checkName(const std::vector<std::string>& listedNames)
{
    const auto parent = m_storageItem->parent();
    std::vector<std::string> names = listedNames;
    // Cached children add names the server listing may not show yet. The item itself is among
    // them, so a new name that sameName matches to the old one is refused too.
    if (parent) {
        for (const auto& child : parent->children().value_or(StorageItem::Children{}))
            names.push_back(child->displayName());
    }
    const bool taken = anotherRenameTakesTheName()
        || std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return StorageItemUtil::sameName(name, m_newName); });
    if (taken) {
        // For example, renaming "a" to "b" ends here when "b" is cached or listed, and nothing has
        // been copied.
        end(StorageError(StorageError::Code::duplicateNewName, ""));
        return;
    }
    copy();
}

void AmazonS3RenameRequest::copy()
{
    // The copy lists the folder afresh: a cached listing may miss what arrived since,
    // and the old folder's delete would then take it along.
    if (m_folderCopyRequest)
        m_storageItem->clearChildren();
    const auto self = me();
    m_copyRequest->execute([self](std::optional<StorageError> error) {
        if (error) {
            self->end(std::move(error));
            return;
        }
        if (self->stopsHere())
            return;
        // A folder copy has a delete request to follow; a file's rename is done once the copy
        // succeeds.
        if (self->m_deleteRequest)
            self->deleteOldFolder();
        else
            self->end(std::nullopt);
    });
}

void AmazonS3RenameRequest::deleteOldFolder()
{
    const auto self = me();
    // The delete's outcome, success or error, is the rename's outcome.
    m_deleteRequest->execute([self](std::optional<StorageError> error) { self->end(std::move(error)); });
}

void AmazonS3RenameRequest::end(std::optional<StorageError> error)
{
    // A step that answers after a cancel has already ended the request finds m_running false and
    // is ignored.
    if (!m_running)
        return;
    m_running = false;
    StorageItemUtil::logItemRequestFailure(LOG_AMAZONS3, m_startText, error, *m_storageItem);
    platform::DispatchQueue::main()->async([self = me(), error = std::move(error)] {
        if (self->m_completion)
            self->m_completion(self, error);
        // The caller's completion is exchanged out, so it can run only once and is not held
        // afterwards.
        if (auto completion = std::exchange(self->m_callerCompletion, nullptr))
            completion(error);
    });
}
