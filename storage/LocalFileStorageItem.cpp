/*
 * Maps local-disk items onto storage requests. Each operation derives the item's absolute path
 * from its parent chain and hands that path to a request that does the file work. Renames and
 * permission changes come back as invalid requests that fail when run. Listings flow back through
 * setChildren, which keeps the shown list and, for every-entry listings, a full list sharing the
 * same child objects. A successful upload that asked to notify records a download entry in the
 * source account's history.
 */
#include "storage/LocalFileStorageItem.h"

#include <chrono>

#include "lib/Path.h"
#include "lib/StringManager.h"
#include "storage/Application.h"
#include "storage/InvalidStorageRequest.h"
#include "storage/LocalFileCreateFolderRequest.h"
#include "storage/LocalFileDeleteRequest.h"
#include "storage/LocalFileDownloadRequest.h"
#include "storage/LocalFileEnumChildrenRequest.h"
#include "storage/LocalFileUploadRequest.h"
#include "storage/StorageReadStream.h"

namespace {

// Names rejected by isSafeName fail with fileCreationError and "invalid file name", not with the
// generic networkError refusal.
std::shared_ptr<StorageRequest> refuseName()
{
    return InvalidStorageRequest::make(StorageError(StorageError::Code::fileCreationError, "invalid file name"));
}

}  // namespace

LocalFileStorageItem::LocalFileStorageItem() : m_isFolder(true) {}

LocalFileStorageItem::LocalFileStorageItem(const std::shared_ptr<LocalFileStorageItem>& parent, bool isFolder,
                                           std::string name, std::optional<std::uint64_t> size,
                                           std::optional<Date> date)
    : m_parent(parent), m_isFolder(isFolder), m_name(std::move(name)), m_size(size), m_date(date)
{
}

std::string LocalFileStorageItem::localPath() const
{
    // Without a live parent the item answers "/", as the root does.
    auto parent = m_parent.lock();
    if (!parent)
        return "/";
    std::string path = "/" + m_name;
    // The root's name is never added because the loop stops at the item whose parent has no
    // parent. For example, with root, Users and a.txt: starting at Users, "/a.txt" becomes
    // "/Users/a.txt"; the next parent is the root, which has no parent, so the loop ends there.
    for (; parent && parent->m_parent.lock(); parent = parent->m_parent.lock())
        path = "/" + parent->m_name + path;
    return path;
}

bool LocalFileStorageItem::isSafeName(const std::string& name)
{
    // Rejects exactly the names that could leave the folder. For example, "a/b" and ".." fail,
    // while "..a" and ".hidden" pass.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

std::shared_ptr<StorageRequest> LocalFileStorageItem::enumChildrenRequest()
{
    return std::make_shared<LocalFileEnumChildrenRequest>(
        localPath(), std::static_pointer_cast<LocalFileStorageItem>(shared_from_this()));
}

std::shared_ptr<StorageRequest> LocalFileStorageItem::enumEveryChildRequest(StorageItem& item)
{
    // dynamic_cast picks the route: a non-local item lists its usual way, while a local one gets a
    // listing with everyEntry set.
    auto* local = dynamic_cast<LocalFileStorageItem*>(&item);
    if (!local)
        return item.enumChildrenRequest();
    return std::make_shared<LocalFileEnumChildrenRequest>(
        local->localPath(), std::static_pointer_cast<LocalFileStorageItem>(local->shared_from_this()), true);
}

std::optional<StorageItem::Children> LocalFileStorageItem::everyChildren(const StorageItem& item)
{
    const auto* local = dynamic_cast<const LocalFileStorageItem*>(&item);
    return local ? local->m_everyChildren : item.children();
}

void LocalFileStorageItem::setChildren(Children children, bool everyEntry)
{
    // A window listing sets only the shown list and drops any full list, so everyChildren() never
    // returns a set from an older listing.
    if (!everyEntry) {
        m_children = std::move(children);
        m_everyChildren.reset();
        return;
    }
    // The shown ones are the same items, so a window and the engine agree on identity.
    Children shown;
    // For example, children ".git" and "a.txt": the shown list gets only "a.txt", the full list
    // keeps both, and "a.txt" is the same object in each.
    for (const auto& child : children) {
        if (!isHiddenName(child->name()))
            shown.push_back(child);
    }
    m_children = std::move(shown);
    m_everyChildren = std::move(children);
}

std::shared_ptr<StorageRequest> LocalFileStorageItem::downloadRequest(const std::optional<std::string>& relativePath,
                                                                      std::shared_ptr<StorageWriteStream> stream,
                                                                      const std::string& streamName, bool)
{
    // A folder cannot be streamed as a whole, so a folder without a relative path is refused with
    // the generic invalid request.
    if (!relativePath && m_isFolder)
        return InvalidStorageRequest::make();
    // When given, relativePath is joined under this item's path, and the download reads from the
    // resulting file.
    const std::string path = relativePath ? Path::join(localPath(), *relativePath) : localPath();
    return std::make_shared<LocalFileDownloadRequest>(path, std::move(stream), streamName);
}

std::shared_ptr<StorageRequest> LocalFileStorageItem::uploadRequest(std::shared_ptr<StorageReadStream> stream,
                                                                    const std::string& streamName,
                                                                    const std::string& name, bool notifies)
{
    // The name is checked before it is joined, so a refused name never becomes a path.
    if (!isSafeName(name))
        return refuseName();
    const std::string remotePath = Path::join(localPath(), name);
    // The completion hook captures the read stream and the target path, so
    // uploadRequestDidComplete can still reach the source item and its account after the upload.
    return std::make_shared<LocalFileUploadRequest>(
        stream, streamName, remotePath, nullptr,
        [notifies, stream, remotePath](LocalFileUploadRequest&, const std::optional<StorageError>& error) {
            uploadRequestDidComplete(notifies, stream, remotePath, error);
        });
}

std::shared_ptr<StorageRequest> LocalFileStorageItem::createFolderRequest(
    const std::string& name, const std::optional<std::vector<FolderOption::Value>>&)
{
    // Folder options are ignored here; only the name is checked and joined.
    if (!isSafeName(name))
        return refuseName();
    return std::make_shared<LocalFileCreateFolderRequest>(Path::join(localPath(), name));
}

// Both delete forms ignore the notifies flag; this one removes the path with everything below it.
std::shared_ptr<StorageRequest> LocalFileStorageItem::deleteRequest(bool)
{
    return std::make_shared<LocalFileDeleteRequest>(localPath());
}

std::shared_ptr<StorageRequest> LocalFileStorageItem::deleteIfEmptyRequest(bool)
{
    return std::make_shared<LocalFileDeleteRequest>(localPath(), true);
}

// Renaming and both permission requests return the generic invalid request, which fails with
// networkError when run.
std::shared_ptr<StorageRequest> LocalFileStorageItem::renameRequest(const std::string&)
{
    return InvalidStorageRequest::make();
}

std::shared_ptr<StorageRequest> LocalFileStorageItem::getPermissionRequest()
{
    return InvalidStorageRequest::make();
}

std::shared_ptr<StorageRequest> LocalFileStorageItem::setPermissionRequest(StoragePermission)
{
    return InvalidStorageRequest::make();
}

void LocalFileStorageItem::uploadRequestDidComplete(bool notifies, const std::shared_ptr<StorageReadStream>& stream,
                                                    const std::string& remotePath,
                                                    const std::optional<StorageError>& error)
{
    // Nothing is recorded after a failed upload or when notification was not asked for.
    if (error || !notifies)
        return;
    const auto source = stream->storageItem();
    const auto application = Application::shared();
    // Without a source item or a running application there is no account to record against, so
    // nothing happens.
    if (!source || !application)
        return;
    const auto account = application->accountOfStorageItem(*source);
    if (!account)
        return;
    const auto& strings = StringManager::shared();
    // The entry is recorded as a download of remotePath, with its message in both English and
    // Japanese and its local path set to the same target path.
    auto notify = std::make_shared<const VellumcrateNotify>(VellumcrateNotify{
        .valid = true,
        .id = std::nullopt,
        .room = "",
        .action = VellumcrateNotify::Action::download,
        .path = remotePath,
        .date = std::chrono::system_clock::now(),
        .message = {.en = strings.string(Language::en, StringID::downloadNotificationMessage),
                    .ja = strings.string(Language::ja, StringID::downloadNotificationMessage)},
        .meta = std::nullopt,
        .localPath = remotePath});
    // The entry is added to the history of the source item's account, not to any local account.
    application->addHistories(account, {notify});
}
