#include "s3storage/AmazonS3StorageChildItem.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Bucketry/S3Bucket.h"
#include "Bucketry/S3ListBucketPage.h"
#include "Bucketry/S3Request.h"
#include "Bucketry/S3Util.h"
#include "lib/Logger.h"
#include "platform/Dispatch.h"
#include "platform/Memory.h"
#include "lib/Path.h"
#include "s3storage/AmazonS3DeleteIfEmptyRequest.h"
#include "s3storage/AmazonS3DeleteRequest.h"
#include "s3storage/AmazonS3DownloadRequest.h"
#include "s3storage/AmazonS3CreateFolderRequest.h"
#include "s3storage/AmazonS3EnumChildrenRequest.h"
#include "s3storage/AmazonS3GetPermissionRequest.h"
#include "s3storage/AmazonS3RenameRequest.h"
#include "s3storage/AmazonS3SetPermissionRequest.h"
#include "s3storage/AmazonS3StorageError.h"
#include "s3storage/AmazonS3StorageRootItem.h"
#include "s3storage/AmazonS3UploadRequest.h"
#include "storage/InvalidStorageRequest.h"
#include "storage/StorageItemDelegate.h"

namespace {

// Listings of at least this many entries hand their freed memory back to the system.
constexpr std::size_t BIG_LISTING = 10000;

std::shared_ptr<StorageRequest> detachedRequest()
{
    return InvalidStorageRequest::make(StorageError(StorageError::Code::fileOrFolderRemoved, ""));
}

}  // namespace

AmazonS3StorageChildItem::AmazonS3StorageChildItem(const std::shared_ptr<AmazonS3StorageRootItem>& root,
                                                   const std::shared_ptr<AmazonS3StorageItem>& parent, S3File s3File,
                                                   std::shared_ptr<S3Bucket> s3Bucket)
    : AmazonS3StorageItem(root), m_parent(parent), m_s3File(std::move(s3File)), m_s3Bucket(std::move(s3Bucket))
{
}

bool AmazonS3StorageChildItem::isFolder() const
{
    return m_s3File.isDirectory;
}

std::string AmazonS3StorageChildItem::name() const
{
    return m_s3File.name;
}

std::optional<std::uint64_t> AmazonS3StorageChildItem::size() const
{
    return m_s3File.size;
}

std::optional<StorageItem::Date> AmazonS3StorageChildItem::date() const
{
    return m_s3File.modified;
}

std::shared_ptr<StorageItem> AmazonS3StorageChildItem::parent() const
{
    return m_parent.lock();
}

std::optional<StorageItem::Children> AmazonS3StorageChildItem::children() const
{
    if (!m_children)
        return std::nullopt;
    return Children(m_children->begin(), m_children->end());
}

std::optional<std::size_t> AmazonS3StorageChildItem::childCount() const
{
    return m_children ? std::optional(m_children->size()) : std::nullopt;
}

bool AmazonS3StorageChildItem::forEachChild(const std::function<void(const StorageItem*)>& visit) const
{
    if (!m_children)
        return false;
    for (const auto& child : *m_children)
        visit(child.get());
    return true;
}

StorageItemState AmazonS3StorageChildItem::state() const
{
    // The parent's state already includes its own ancestors'.
    if (const auto parent = this->parent(); parent && parent->state() == StorageItemState::deleting)
        return StorageItemState::deleting;
    return m_state;
}

std::optional<double> AmazonS3StorageChildItem::uploadProgress() const
{
    const auto uploadRequest = m_uploadRequest.lock();
    if (state() != StorageItemState::uploading || !uploadRequest)
        return std::nullopt;
    const auto& s3Request = uploadRequest->s3Request();
    if (!s3Request)
        return 0.0;
    const auto progress = s3Request->progress();
    return progress ? progress->percent : 0.0;
}

std::optional<StoragePermission> AmazonS3StorageChildItem::permission() const
{
    return m_permission;
}

bool AmazonS3StorageChildItem::canUpload() const
{
    return m_s3File.isDirectory;
}

bool AmazonS3StorageChildItem::canCreateFolder() const
{
    return m_s3File.isDirectory;
}

std::shared_ptr<StorageRequest> AmazonS3StorageChildItem::enumChildrenRequest()
{
    if (!reachesRoot())
        return detachedRequest();
    return std::make_shared<AmazonS3EnumChildrenRequest>(sharedChild());
}

std::shared_ptr<StorageRequest> AmazonS3StorageChildItem::downloadRequest(
    const std::optional<std::string>& relativePath, std::shared_ptr<StorageWriteStream> stream,
    const std::string& streamName, bool notifies)
{
    if (!reachesRoot())
        return detachedRequest();
    // A folder cannot be read as one stream.
    if ((!relativePath && m_s3File.isDirectory) || !m_s3Bucket)
        return refusedRequest();
    std::string remotePath = path(false);
    if (relativePath)
        remotePath = Path::join(remotePath, *relativePath);
    const auto self = sharedChild();
    return std::make_shared<AmazonS3DownloadRequest>(
        self, m_s3Bucket, std::move(remotePath), std::move(stream), streamName, nullptr,
        [self, notifies](const std::shared_ptr<AmazonS3DownloadRequest>& request,
                         const std::optional<StorageError>& error) { self->downloadDidFinish(request, error, notifies); });
}

std::shared_ptr<StorageRequest> AmazonS3StorageChildItem::refuseNewItem(const std::string& name) const
{
    if (!reachesRoot())
        return detachedRequest();
    if (!m_s3File.isDirectory || !m_s3Bucket)
        return refusedRequest();
    return refuseNewName(name);
}

std::shared_ptr<AmazonS3StorageChildItem> AmazonS3StorageChildItem::makeNewItem(const S3File& s3File,
                                                                                StorageItemState state)
{
    const auto newItem = makeChildItem(root(), s3File, sharedChild(), m_s3Bucket);
    newItem->m_state = state;
    return newItem;
}

std::shared_ptr<StorageRequest> AmazonS3StorageChildItem::uploadRequest(std::shared_ptr<StorageReadStream> stream,
                                                                        const std::string& streamName,
                                                                        const std::string& name, bool notifies)
{
    if (auto refusal = refuseNewItem(name))
        return refusal;
    const auto self = sharedChild();
    const auto newItem = makeNewItem(S3File(false, name), StorageItemState::uploading);
    const auto request = std::make_shared<AmazonS3UploadRequest>(
        self, m_s3Bucket, std::move(stream), streamName, Path::join(path(false), name),
        [self, newItem](const std::shared_ptr<AmazonS3UploadRequest>& started) {
            self->uploadDidStart(started, newItem);
        },
        [self, newItem, notifies](const std::shared_ptr<AmazonS3UploadRequest>& finished,
                                  const std::optional<S3UploadFileResponse>& response,
                                  const std::optional<StorageError>& error) {
            self->uploadDidFinish(finished, newItem, response, error, notifies);
        });
    newItem->m_uploadRequest = request;
    return request;
}

std::shared_ptr<StorageRequest> AmazonS3StorageChildItem::createFolderRequest(
    const std::string& name, const std::optional<std::vector<FolderOption::Value>>&)
{
    if (auto refusal = refuseNewItem(name))
        return refusal;
    const auto self = sharedChild();
    const auto newItem = makeNewItem(S3File(true, name), StorageItemState::creating);
    return std::make_shared<AmazonS3CreateFolderRequest>(
        self, m_s3Bucket, Path::join(path(false), name),
        [self, newItem](const std::shared_ptr<AmazonS3CreateFolderRequest>& started) {
            self->createFolderDidStart(started, newItem);
        },
        [self, newItem](const std::shared_ptr<AmazonS3CreateFolderRequest>& finished, bool created) {
            self->createFolderDidFinish(finished, created, newItem);
        });
}

template <class DeleteRequest>
std::shared_ptr<StorageRequest> AmazonS3StorageChildItem::makeDeleteRequest(bool notifies)
{
    if (!reachesRoot())
        return detachedRequest();
    if (!m_s3Bucket)
        return refusedRequest();
    const auto self = sharedChild();
    return std::make_shared<DeleteRequest>(
        self, m_s3Bucket, path(false), [self](const std::shared_ptr<AmazonS3DeleteRequest>&) { self->deleteDidStart(); },
        [self, notifies](const std::shared_ptr<AmazonS3DeleteRequest>& finished,
                         const std::optional<StorageError>& error) { self->deleteDidFinish(finished, error, notifies); });
}

std::shared_ptr<StorageRequest> AmazonS3StorageChildItem::deleteRequest(bool notifies)
{
    return makeDeleteRequest<AmazonS3DeleteRequest>(notifies);
}

std::shared_ptr<StorageRequest> AmazonS3StorageChildItem::deleteIfEmptyRequest(bool notifies)
{
    return makeDeleteRequest<AmazonS3DeleteIfEmptyRequest>(notifies);
}

std::shared_ptr<StorageRequest> AmazonS3StorageChildItem::renameRequest(const std::string& newName)
{
    if (!reachesRoot())
        return detachedRequest();
    if (!m_s3Bucket)
        return refusedRequest();
    if (auto refusal = refuseNewName(newName))
        return refusal;
    const auto self = sharedChild();
    return std::make_shared<AmazonS3RenameRequest>(
        self, newName, [self](const std::shared_ptr<AmazonS3RenameRequest>& started) { self->renameDidStart(started); },
        [self](const std::shared_ptr<AmazonS3RenameRequest>& finished, const std::optional<StorageError>& error) {
            self->renameDidFinish(finished, error);
        });
}

std::shared_ptr<StorageRequest> AmazonS3StorageChildItem::getPermissionRequest()
{
    if (!reachesRoot())
        return detachedRequest();
    if (!m_s3Bucket)
        return refusedRequest();
    const auto self = sharedChild();
    return std::make_shared<AmazonS3GetPermissionRequest>(
        self, m_s3Bucket, path(false),
        [self](const std::shared_ptr<AmazonS3GetPermissionRequest>&,
               const std::optional<StoragePermission>& permission) { self->permissionRead(permission); });
}

std::shared_ptr<StorageRequest> AmazonS3StorageChildItem::setPermissionRequest(StoragePermission permission)
{
    if (!reachesRoot())
        return detachedRequest();
    if (!m_s3Bucket)
        return refusedRequest();
    return std::make_shared<AmazonS3SetPermissionRequest>(sharedChild(), m_s3Bucket, path(false), permission);
}

void AmazonS3StorageChildItem::clearChildren()
{
    if (!m_children)
        return;
    const Children removed(m_children->begin(), m_children->end());
    m_children.reset();
    const auto root = this->root();
    if (!root)
        return;
    const std::shared_ptr<StorageItem> self = sharedChild();
    root->notifyDelegates(
        [&](StorageItemDelegate& delegate) { delegate.storageItemDidRemoveChildren(self, removed); });
}

std::shared_ptr<S3Request> AmazonS3StorageChildItem::enumChildren(EnumChildrenCompletion completion)
{
    // Joined before the cache is looked at: while pages come in, the cache is not
    // the answer yet.
    if (m_s3EnumChildrenRequest) {
        if (!m_enumChildrenCompletions)
            m_enumChildrenCompletions.emplace();
        m_enumChildrenCompletions->push_back(std::move(completion));
        return m_s3EnumChildrenRequest;
    }
    if (m_children) {
        platform::DispatchQueue::main()->async([completion = std::move(completion)] { completion(std::nullopt); });
        return nullptr;
    }
    if (!m_s3Bucket) {
        // Every item the tree makes has its bucket; a stray one cannot list.
        platform::DispatchQueue::main()->async([completion = std::move(completion)] {
            completion(StorageError(StorageError::Code::networkError, STORAGE_INVALID_REQUEST_MESSAGE));
        });
        return nullptr;
    }
    const auto self = sharedChild();
    m_s3EnumChildrenRequest = requestList(
        self, m_s3Bucket,
        [self, completion = std::move(completion)](
            std::optional<std::vector<std::shared_ptr<AmazonS3StorageChildItem>>> items,
            std::optional<StorageError> error) mutable {
            self->mergeListedChildren(std::move(completion), std::move(items), std::move(error));
        });
    return m_s3EnumChildrenRequest;
}

std::shared_ptr<S3Request> AmazonS3StorageChildItem::requestList(const std::shared_ptr<AmazonS3StorageChildItem>& item,
                                                                 const std::shared_ptr<S3Bucket>& s3Bucket,
                                                                 ListingCallback callback)
{
    const std::string remotePath = item->path(false);
    applicationLog(item->logTitle() + ":request list " + remotePath, Logger::LogLevel::debug);
    return s3Bucket->list(
        remotePath,
        [item, s3Bucket, callback = std::move(callback)](std::shared_ptr<S3Request>, std::vector<S3File> s3Files,
                                                         std::optional<S3Error> s3Error) mutable {
            // The framework may keep this closure after it ran: let go of the folder and
            // of the callers' completions now.
            const auto folder = std::move(item);
            const auto listingCallback = std::move(callback);
            makeListedChildren(folder, s3Bucket, std::move(s3Files), s3Error, listingCallback);
        },
        [item, s3Bucket](std::vector<S3File> s3Files) { item->mergeListedPage(std::move(s3Files), s3Bucket); });
}

void AmazonS3StorageChildItem::mergeListedPage(std::vector<S3File> s3Files, const std::shared_ptr<S3Bucket>& s3Bucket)
{
    if (!m_s3EnumChildrenRequest || s3Files.empty())
        return;
    const auto root = this->root();
    const auto self = sharedChild();
    if (!m_children)
        m_children.emplace();
    auto& children = *m_children;

    std::vector<std::shared_ptr<AmazonS3StorageChildItem>> made;
    made.reserve(s3Files.size());
    for (S3File& s3File : s3Files) {
        auto item = makeChildItem(root, s3File, self, s3Bucket);
        // A running create or upload of a listed name shows its own item in that place.
        for (const auto& [request, processing] : m_processings) {
            if (isSameName(processing->newItem->name(), s3File.name) &&
                std::find(children.begin(), children.end(), processing->newItem) == children.end()) {
                processing->replaceItem = item;
                item = processing->newItem;
                break;
            }
        }
        made.push_back(std::move(item));
    }

    // The page is in the listing's order, and so is the cache: each entry goes after
    // the last of its place, as the final sort puts it.
    std::vector<std::size_t> places;
    places.reserve(made.size());
    std::size_t from = 0;
    for (const S3File& s3File : s3Files) {
        const std::string key = S3ListBucketPage::sortKey(s3File.name);
        const auto at = std::upper_bound(children.begin() + std::ptrdiff_t(from), children.end(), key,
                                         [](const std::string& wanted, const auto& child) {
            return wanted < S3ListBucketPage::sortKey(child->m_s3File.name);
        });
        from = std::size_t(at - children.begin());
        places.push_back(from);
    }
    // Merged in place from the back: a copy of a big cache per page would be slow, and
    // would leave the heap in pieces.
    std::size_t listed = children.size();
    children.resize(listed + made.size());
    std::size_t to = children.size();
    for (std::size_t i = made.size(); i > 0;) {
        if (listed > places[i - 1])
            children[--to] = std::move(children[--listed]);
        else
            children[--to] = made[--i];
    }

    if (!root)
        return;
    const std::shared_ptr<StorageItem> folder = self;
    const Children added(made.begin(), made.end());
    root->notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidAddChildren(folder, added); });
}

void AmazonS3StorageChildItem::makeListedChildren(const std::shared_ptr<AmazonS3StorageChildItem>& folder,
                                                  const std::shared_ptr<S3Bucket>& s3Bucket,
                                                  std::vector<S3File> s3Files,
                                                  const std::optional<S3Error>& s3Error,
                                                  const ListingCallback& callback)
{
    if (s3Error) {
        StorageError error = storageError(*s3Error);
        applicationLog(folder->logTitle() + ":response " + error.description(), Logger::LogLevel::debug);
        callback({}, std::move(error));
        return;
    }
    // The pages' items are the ones the views show: the listed names keep them. Where
    // a running request's item stands in for one, the listed item is its replaceItem.
    // This runs on the main thread at the end of a listing of maybe 100,000 entries:
    // the pages kept the cache in the listing's order, so the entry at the same place
    // is tried first, and the names are looked up only where it differs.
    std::unordered_map<const AmazonS3StorageChildItem*, std::shared_ptr<AmazonS3StorageChildItem>> displaced;
    for (const auto& [request, processing] : folder->m_processings)
        if (processing->replaceItem)
            displaced.emplace(processing->newItem.get(), processing->replaceItem);
    static const std::vector<std::shared_ptr<AmazonS3StorageChildItem>> none;
    const auto& cached = folder->m_children ? *folder->m_children : none;
    const auto listedAt = [&](std::size_t i) -> const std::shared_ptr<AmazonS3StorageChildItem>& {
        const auto found = displaced.empty() ? displaced.end() : displaced.find(cached[i].get());
        return found == displaced.end() ? cached[i] : found->second;
    };
    // Each name's first place in the cache, keyed by views of the items' own names,
    // which outlive the map; made at the first name not found in its place.
    std::unordered_map<std::string_view, std::size_t> placeOf;
    const auto findPlace = [&](const std::string& name) -> std::optional<std::size_t> {
        if (placeOf.empty()) {
            placeOf.reserve(cached.size());
            for (std::size_t i = 0; i < cached.size(); ++i)
                placeOf.emplace(listedAt(i)->m_s3File.name, i);
        }
        const auto found = placeOf.find(name);
        return found == placeOf.end() ? std::nullopt : std::optional(found->second);
    };
    const auto root = folder->root();
    // The usual end of a big listing is the cache as the pages left it: the items are
    // copied only from the first entry that is not the cache's own at its place. A copy
    // of 100,000 items, and the drop of the one it replaces, cost the main thread a pass
    // over every item each.
    std::optional<std::vector<std::shared_ptr<AmazonS3StorageChildItem>>> items;
    const auto copyCache = [&](std::size_t count) {
        items.emplace();
        items->reserve(s3Files.size());
        items->assign(cached.begin(), cached.begin() + std::ptrdiff_t(count));
    };
    if (!displaced.empty() || !folder->m_children)
        copyCache(0);
    std::size_t place = 0;
    for (std::size_t listed = 0; listed < s3Files.size(); ++listed) {
        S3File& s3File = s3Files[listed];
        if (!folder->m_goneWhileListing.empty() && folder->m_goneWhileListing.contains(s3File.name)) {
            if (!items)
                copyCache(listed);
            continue;
        }
        std::optional<std::size_t> found;
        if (place < cached.size() && listedAt(place)->m_s3File.name == s3File.name)
            found = place;
        else if (!cached.empty())
            found = findPlace(s3File.name);
        if (!items && found != listed)
            copyCache(listed);
        if (!found) {
            items->push_back(folder->makeChildItem(root, s3File, folder, s3Bucket));
            continue;
        }
        if (items)
            items->push_back(listedAt(*found));
        // The next entry is tried after this one.
        place = *found + 1;
    }
    // Fewer entries than the cache holds: its last ones go.
    if (!items && s3Files.size() != cached.size())
        copyCache(s3Files.size());
    applicationLog(folder->logTitle() + ":response " + std::to_string(s3Files.size()) + " files/folders",
                   Logger::LogLevel::debug);
    // A big listing's entries cost the main thread milliseconds to free; the views' work at
    // the listing's end runs meanwhile.
    platform::releaseInBackground(std::move(s3Files));
    callback(std::move(items), std::nullopt);
}

void AmazonS3StorageChildItem::mergeListedChildren(
    EnumChildrenCompletion completion, std::optional<std::vector<std::shared_ptr<AmazonS3StorageChildItem>>> items,
    std::optional<StorageError> error)
{
    m_s3EnumChildrenRequest.reset();
    m_goneWhileListing.clear();
    if (!error) {
        // No items: the listing is the cache as the pages left it, which the observers
        // have heard of. The running requests' items go into a copy, which they hear of.
        if (!items && (!m_children || !m_processings.empty()))
            items = m_children.value_or(std::vector<std::shared_ptr<AmazonS3StorageChildItem>>{});
        if (items)
            takeListedChildren(std::move(*items));
    } else if (m_children) {
        // A failed listing leaves no cache: what its pages showed goes again.
        const Children removed(m_children->begin(), m_children->end());
        m_children.reset();
        const std::shared_ptr<StorageItem> self = sharedChild();
        if (const auto root = this->root())
            root->notifyDelegates(
                [&](StorageItemDelegate& delegate) { delegate.storageItemDidRemoveChildren(self, removed); });
    }
    // Taken out before anyone is called: a caller that lists again from its
    // completion starts (or joins) a new listing instead of this one.
    std::vector<EnumChildrenCompletion> waiting;
    if (m_enumChildrenCompletions)
        waiting = std::move(*m_enumChildrenCompletions);
    m_enumChildrenCompletions.reset();

    const bool big = m_children && m_children->size() >= BIG_LISTING;
    std::exchange(completion, nullptr)(error);
    for (auto& joined : waiting)
        std::exchange(joined, nullptr)(error);
    // The listing's pages, entries and the views' sorting are freed by now (or queued for
    // freeing), much of it in the framework's threads' arenas, where it would stay
    // resident; the framework's answer goes with the block that runs this, so the release
    // is queued after it. It waits for the entries freed in the background: the pages
    // they share with the framework's other leftovers come back only with them.
    if (big)
        platform::DispatchQueue::main()->async([] { platform::releaseFreeMemoryAfterReleases(); });
}

void AmazonS3StorageChildItem::takeListedChildren(std::vector<std::shared_ptr<AmazonS3StorageChildItem>> items)
{
    // What the pages showed, to tell the observers only what differs.
    auto shown = std::exchange(m_children, std::move(items));
    for (const auto& [request, processing] : m_processings) {
        const std::string newName = processing->newItem->name();
        bool found = false;
        for (auto& child : *m_children) {
            if (isSameName(child->m_s3File.name, newName)) {
                processing->replaceItem = child;
                child = processing->newItem;
                found = true;
                break;
            }
        }
        if (!found)
            m_children->push_back(processing->newItem);
    }
    if (const auto root = this->root())
        announceListingEnd(*root, sharedChild(),
                           shown.value_or(std::vector<std::shared_ptr<AmazonS3StorageChildItem>>{}));
}

void AmazonS3StorageChildItem::announceListingEnd(
    AmazonS3StorageRootItem& root, const std::shared_ptr<StorageItem>& self,
    const std::vector<std::shared_ptr<AmazonS3StorageChildItem>>& shown)
{
    // The usual end of a big listing: the pages showed it all. Nothing to tell, and the
    // sets below would cost the main thread tens of milliseconds.
    if (shown == *m_children)
        return;
    std::unordered_set<const StorageItem*> before;
    before.reserve(shown.size());
    for (const auto& child : shown)
        before.insert(child.get());
    std::unordered_set<const StorageItem*> after;
    after.reserve(m_children->size());
    for (const auto& child : *m_children)
        after.insert(child.get());

    // A running request's item that took a shown entry's place replaces it.
    std::unordered_set<const StorageItem*> replacing;
    std::size_t removedSoFar = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto& child = shown[i];
        if (after.contains(child.get()))
            continue;
        std::shared_ptr<AmazonS3StorageChildItem> newItem;
        for (const auto& [request, processing] : m_processings) {
            if (processing->replaceItem == child && after.contains(processing->newItem.get()) &&
                !before.contains(processing->newItem.get())) {
                newItem = processing->newItem;
                break;
            }
        }
        if (newItem) {
            replacing.insert(newItem.get());
            root.notifyDelegates(
                [&](StorageItemDelegate& delegate) { delegate.storageItemDidReplaceChild(self, child, newItem); });
        } else {
            const std::size_t index = i - removedSoFar++;
            root.notifyDelegates(
                [&](StorageItemDelegate& delegate) { delegate.storageItemDidRemoveChild(self, child, index); });
        }
    }
    Children added;
    for (const auto& child : *m_children)
        if (!before.contains(child.get()) && !replacing.contains(child.get()))
            added.push_back(child);
    if (!added.empty())
        root.notifyDelegates([&](StorageItemDelegate& delegate) { delegate.storageItemDidAddChildren(self, added); });
}

std::shared_ptr<AmazonS3StorageChildItem> AmazonS3StorageChildItem::sharedChild()
{
    return std::static_pointer_cast<AmazonS3StorageChildItem>(shared_from_this());
}

bool AmazonS3StorageChildItem::reachesRoot() const
{
    const auto root = this->root();
    if (!root)
        return false;
    const StorageItem* const top = root.get();
    for (auto ancestor = parent(); ancestor; ancestor = ancestor->parent())
        if (ancestor.get() == top)
            return true;
    return false;
}

std::string AmazonS3StorageChildItem::publicURL(bool secure) const
{
    const auto root = this->root();
    if (!root || !m_s3Bucket)
        return {};
    // No address rather than an invented host.
    const auto host = root->publicHost(*m_s3Bucket);
    if (!host)
        return {};
    return std::string(secure ? "https" : "http") + "://" + *host + "/" + m_s3Bucket->name() +
           S3Util::uriEncode(path(false));
}

