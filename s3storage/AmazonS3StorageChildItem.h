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
#include <vector>

#include "Bucketry/S3Error.h"
#include "Bucketry/S3File.h"
#include "s3storage/AmazonS3StorageItem.h"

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
    StorageItemState state() const override;
    std::optional<double> uploadProgress() const override;
    std::optional<StoragePermission> permission() const override;
    bool canUpload() const override;
    bool canCreateFolder() const override;
    std::shared_ptr<StorageRequest> enumChildrenRequest() override;
    // Forgets the listed children and tells the observers; a running listing and
    // the entries of running requests stay.
    void clearChildren() override;
    std::string publicURL(bool secure) const override;

    // One listing per folder: a listed folder answers from its cache (however old),
    // a caller arriving while the listing runs joins it, and otherwise a listing
    // starts. Every caller is answered once with the listing's result, the one that
    // started it first, then the others in the order they joined.
    std::shared_ptr<S3Request> enumChildren(EnumChildrenCompletion completion) override;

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

    const S3File& s3File() const { return m_s3File; }
    const std::shared_ptr<S3Bucket>& s3Bucket() const { return m_s3Bucket; }

protected:
    // The new items of a listing, or the converted error.
    using ListingCallback =
        std::function<void(std::vector<std::shared_ptr<AmazonS3StorageChildItem>>, std::optional<StorageError>)>;

    // Logs and starts the framework listing of the item's key prefix; the answer goes
    // through makeListedChildren to the callback.
    static std::shared_ptr<S3Request> requestList(const std::shared_ptr<AmazonS3StorageChildItem>& item,
                                                  const std::shared_ptr<S3Bucket>& s3Bucket, ListingCallback callback);
    // Turns the framework's entries into children of `folder` (through its
    // makeChildItem) or converts the error.
    static void makeListedChildren(const std::shared_ptr<AmazonS3StorageChildItem>& folder,
                                   const std::shared_ptr<S3Bucket>& s3Bucket, std::vector<S3File> s3Files,
                                   const std::optional<S3Error>& s3Error, const ListingCallback& callback);
    // Takes the listing into the cache, keeping the items of running creates and
    // uploads, and answers every waiting caller.
    void mergeListedChildren(EnumChildrenCompletion completion,
                             std::vector<std::shared_ptr<AmazonS3StorageChildItem>> items,
                             std::optional<StorageError> error);

    std::shared_ptr<AmazonS3StorageChildItem> sharedChild();

    std::weak_ptr<AmazonS3StorageItem> m_parent;
    S3File m_s3File;
    std::shared_ptr<S3Bucket> m_s3Bucket;
    // The listing of this folder that runs now.
    std::shared_ptr<S3Request> m_s3EnumChildrenRequest;
    std::optional<StoragePermission> m_permission;
    // In listing order, with the items of running requests merged in; none until
    // listed and again after clearChildren.
    std::optional<std::vector<std::shared_ptr<AmazonS3StorageChildItem>>> m_children;
    // The callers that joined the running listing, in arrival order.
    std::optional<std::vector<EnumChildrenCompletion>> m_enumChildrenCompletions;
    // Keyed by the running request object's address.
    std::map<const void*, std::shared_ptr<Processing>> m_processings;
    // On an item made for an upload: the upload that creates it.
    std::shared_ptr<AmazonS3UploadRequest> m_uploadRequest;
};
