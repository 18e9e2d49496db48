// A folder or an object inside a bucket (and, through AmazonS3StorageBucketItem, a
// bucket). Made by the listing, the bucket list and the create and upload factories,
// always through the child initializer.
//
// The maker's service derives its items from this class: displayName, canCreateFolder,
// canDelete, folderOption, makeChildItem, logTitle and the three finish hooks must
// stay virtual.
//
// Ownership: the parent folder holds its listed children; the parent and the root are
// weak references. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Bucketry/S3Error.h"
#include "Bucketry/S3File.h"
#include "Bucketry/S3UploadFileResponse.h"
#include "s3storage/AmazonS3StorageItem.h"

class AmazonS3RenameRequest;
class AmazonS3UploadRequest;

class AmazonS3StorageChildItem : public AmazonS3StorageItem {
public:
    // A running create-folder or upload request's entry in its folder.
    class Processing {
    public:
        // The item the request adds to the folder.
        std::shared_ptr<AmazonS3StorageChildItem> newItem;
        // The listed child of the same name that newItem took the place of, if any.
        std::shared_ptr<AmazonS3StorageChildItem> replaceItem;
    };

    // The child initializer: a new item in state normal, with no cache, no running
    // listing and no permission known.
    AmazonS3StorageChildItem(const std::shared_ptr<AmazonS3StorageRootItem>& root,
                             const std::shared_ptr<AmazonS3StorageItem>& parent, S3File s3File,
                             std::shared_ptr<S3Bucket> s3Bucket);

    bool isFolder() const override;
    std::string name() const override;
    std::optional<std::uint64_t> size() const override;
    std::optional<Date> date() const override;
    std::shared_ptr<StorageItem> parent() const override;
    std::optional<Children> children() const override;
    std::optional<std::size_t> childCount() const override;
    bool forEachChild(const std::function<void(const StorageItem*)>& visit) const override;
    StorageItemState state() const override;
    std::optional<double> uploadProgress() const override;
    std::optional<StoragePermission> permission() const override;
    bool canUpload() const override;
    bool canCreateFolder() const override;
    std::shared_ptr<StorageRequest> enumChildrenRequest() override;
    // Forgets the listed children and tells the observers; a running listing and
    // the entries of running requests stay.
    void clearChildren() override;
    // The factories build only: a new item enters the tree when its request starts.
    // An item cut off from its root (a re-listing dropped an ancestor) refuses every
    // request with fileOrFolderRemoved, as its path would name another object.
    std::shared_ptr<StorageRequest> downloadRequest(const std::optional<std::string>& relativePath,
                                                    std::shared_ptr<StorageWriteStream> stream,
                                                    const std::string& streamName, bool notifies) override;
    std::shared_ptr<StorageRequest> uploadRequest(std::shared_ptr<StorageReadStream> stream,
                                                  const std::string& streamName, const std::string& name,
                                                  bool notifies) override;
    // `options` are not used below the root.
    std::shared_ptr<StorageRequest> createFolderRequest(
        const std::string& name, const std::optional<std::vector<FolderOption::Value>>& options) override;
    std::shared_ptr<StorageRequest> deleteRequest(bool notifies) override;
    // A folder goes only when a fresh listing finds nothing in it but its marker.
    std::shared_ptr<StorageRequest> deleteIfEmptyRequest(bool notifies) override;
    // A name isValidNewName rejects would write under another key (the folder's
    // marker, an object in a subfolder) or one the local disk cannot hold: refused
    // with invalidPath before anything is sent.
    std::shared_ptr<StorageRequest> renameRequest(const std::string& newName) override;
    std::shared_ptr<StorageRequest> getPermissionRequest() override;
    std::shared_ptr<StorageRequest> setPermissionRequest(StoragePermission permission) override;
    std::string publicURL(bool secure) const override;

    // One listing per folder: a caller arriving while the listing runs joins it, a
    // listed folder answers from its cache (however old), and otherwise a listing
    // starts. Every caller is answered once with the listing's result, the one that
    // started it first, then the others in the order they joined.
    //
    // The cache shows the listing as it grows: each page's new entries join it in
    // the listing's order, with one notice per page. The end makes it exactly the
    // listing (less what was deleted or renamed away meanwhile); a failed or
    // canceled listing leaves no cache.
    std::shared_ptr<S3Request> enumChildren(EnumChildrenCompletion completion) override;
    // A listing of this folder runs: its cache, if any, is not whole yet.
    bool isListing() const { return m_s3EnumChildrenRequest != nullptr; }

    // The finish hooks of the transfers and deletes asked for with `notifies`: they
    // receive the finished request, the item and its error.
    virtual void didDownload(const std::shared_ptr<StorageRequest>& request,
                             const std::shared_ptr<AmazonS3StorageItem>& item,
                             const std::optional<StorageError>& error);
    virtual void didUpload(const std::shared_ptr<StorageRequest>& request,
                           const std::shared_ptr<AmazonS3StorageItem>& item,
                           const std::optional<StorageError>& error);
    virtual void didDelete(const std::shared_ptr<StorageRequest>& request,
                           const std::shared_ptr<AmazonS3StorageItem>& item,
                           const std::optional<StorageError>& error);

    // The tree's side of running requests: the start and finish callbacks the
    // factories give them. A folder's callbacks run on the folder (F) with its new
    // item (N); an item's own on the item. Whatever a callback finds gone changes
    // nothing.
    void uploadDidStart(const std::shared_ptr<StorageRequest>& request,
                        const std::shared_ptr<AmazonS3StorageChildItem>& newItem);
    void uploadDidFinish(const std::shared_ptr<StorageRequest>& request,
                         const std::shared_ptr<AmazonS3StorageChildItem>& newItem,
                         const std::optional<S3UploadFileResponse>& response,
                         const std::optional<StorageError>& error, bool notifies);
    void createFolderDidStart(const std::shared_ptr<StorageRequest>& request,
                              const std::shared_ptr<AmazonS3StorageChildItem>& newItem);
    void createFolderDidFinish(const std::shared_ptr<StorageRequest>& request, bool created,
                               const std::shared_ptr<AmazonS3StorageChildItem>& newItem);
    void deleteDidStart();
    void deleteDidFinish(const std::shared_ptr<StorageRequest>& request, const std::optional<StorageError>& error,
                         bool notifies);
    void downloadDidFinish(const std::shared_ptr<StorageRequest>& request, const std::optional<StorageError>& error,
                           bool notifies);
    // While a rename of this item runs, the copy's new item stays out of the folder,
    // and this item's own download and delete change nothing and record nothing. At
    // the end the new item takes this one's place, or this one turns normal again.
    void renameDidStart(const std::shared_ptr<AmazonS3RenameRequest>& request);
    void renameDidFinish(const std::shared_ptr<AmazonS3RenameRequest>& request,
                         const std::optional<StorageError>& error);
    // A read permission is kept; none (a failed read) leaves the one known.
    void permissionRead(const std::optional<StoragePermission>& permission);
    // Takes the child (by identity) out of the cache and tells the observers.
    void removeChild(const std::shared_ptr<AmazonS3StorageChildItem>& child);

    const S3File& s3File() const { return m_s3File; }
    const std::shared_ptr<S3Bucket>& s3Bucket() const { return m_s3Bucket; }

protected:
    // The new items of a listing (none when they are the cache as it stands), or the
    // converted error.
    using ListingCallback = std::function<void(std::optional<std::vector<std::shared_ptr<AmazonS3StorageChildItem>>>,
                                               std::optional<StorageError>)>;

    // Logs and starts the framework listing of the item's key prefix; the answer goes
    // through makeListedChildren to the callback.
    static std::shared_ptr<S3Request> requestList(const std::shared_ptr<AmazonS3StorageChildItem>& item,
                                                  const std::shared_ptr<S3Bucket>& s3Bucket, ListingCallback callback);
    // A page's new entries (in the listing's order) into the cache, items of running
    // creates and uploads taking the place of listed names, and one add notice.
    void mergeListedPage(std::vector<S3File> s3Files, const std::shared_ptr<S3Bucket>& s3Bucket);
    // Turns the framework's entries into children of `folder` (through its
    // makeChildItem; the items the pages made are kept) or converts the error.
    static void makeListedChildren(const std::shared_ptr<AmazonS3StorageChildItem>& folder,
                                   const std::shared_ptr<S3Bucket>& s3Bucket, std::vector<S3File> s3Files,
                                   const std::optional<S3Error>& s3Error, const ListingCallback& callback);
    // Takes the listing into the cache, keeping the items of running creates and
    // uploads, tells the observers how it differs from what the pages showed, and
    // answers every waiting caller.
    void mergeListedChildren(EnumChildrenCompletion completion,
                             std::optional<std::vector<std::shared_ptr<AmazonS3StorageChildItem>>> items,
                             std::optional<StorageError> error);
    // The listed items as the cache, with the running creates' and uploads' items in
    // their names' places, and the notices of how it differs from what the pages showed.
    void takeListedChildren(std::vector<std::shared_ptr<AmazonS3StorageChildItem>> items);

    // The notices that take the observers from what the pages showed to the cache.
    void announceListingEnd(AmazonS3StorageRootItem& root, const std::shared_ptr<StorageItem>& self,
                            const std::vector<std::shared_ptr<AmazonS3StorageChildItem>>& shown);

    std::shared_ptr<AmazonS3StorageChildItem> sharedChild();
    // The parents lead up to the root: the item's paths are sound.
    bool reachesRoot() const;
    // The refusal of a request that makes a new item named `name` in this item, or
    // none when it may go ahead.
    std::shared_ptr<StorageRequest> refuseNewItem(const std::string& name) const;
    // An upload's or new folder's item, through makeChildItem, outside the tree until
    // its request starts.
    std::shared_ptr<AmazonS3StorageChildItem> makeNewItem(const S3File& s3File, StorageItemState state);
    // A delete of this item with the tree's delete callbacks.
    template <class DeleteRequest>
    std::shared_ptr<StorageRequest> makeDeleteRequest(bool notifies);
    // A new item's entry into the cache at its start, and the way back on failure.
    void startProcessing(const std::shared_ptr<StorageRequest>& request,
                         const std::shared_ptr<AmazonS3StorageChildItem>& newItem);
    void finishProcessing(const std::shared_ptr<StorageRequest>& request,
                          const std::shared_ptr<AmazonS3StorageChildItem>& newItem, bool succeeded);

    std::weak_ptr<AmazonS3StorageItem> m_parent;
    S3File m_s3File;
    std::shared_ptr<S3Bucket> m_s3Bucket;
    // The listing of this folder that runs now.
    std::shared_ptr<S3Request> m_s3EnumChildrenRequest;
    std::optional<StoragePermission> m_permission;
    // In listing order, with the items of running requests merged in; none until
    // listed and again after clearChildren.
    std::optional<std::vector<std::shared_ptr<AmazonS3StorageChildItem>>> m_children;
    // Names of listed children deleted or renamed away while the listing runs: its
    // result still has them, the folder no longer does.
    std::unordered_set<std::string> m_goneWhileListing;
    // The callers that joined the running listing, in arrival order.
    std::optional<std::vector<EnumChildrenCompletion>> m_enumChildrenCompletions;
    // Keyed by the running request object's address.
    std::map<const void*, std::shared_ptr<Processing>> m_processings;
    // On an item made for an upload: the upload that creates it. Weak: the request's
    // callbacks hold the item, and a request never run must not keep both alive.
    std::weak_ptr<AmazonS3UploadRequest> m_uploadRequest;
};
