// The base of every item of an S3 account's tree: the root, bucket, folder and object
// items. The tree is a cache of what the last listings answered, plus the entries of
// running requests, and tells the root's observers about every change.
//
// Every StorageItem member is a virtual operation of this class, declared in one
// fixed slot order; a subclass changes an item's behaviour only by replacing single
// operations, and the subclasses of the maker's service replace some of them (see
// the child and root headers for which must stay open). An operation the base does
// not support answers an InvalidStorageRequest.
//
// Ownership: items are made with std::make_shared. The root owns its bucket items, a
// folder its listed children; the parent and the root are weak references, so
// releasing the root releases the tree. Main thread only, no locks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Bucketry/S3File.h"
#include "storage/StorageError.h"
#include "lib/StringID.h"
#include "storage/StorageItem.h"
#include "storage/VellumcrateNotify.h"

class AmazonS3StorageChildItem;
class AmazonS3StorageRootItem;
class S3Bucket;
class S3Request;

class AmazonS3StorageItem : public StorageItem {
public:
    // Takes the listing's error; none on success.
    using EnumChildrenCompletion = std::function<void(std::optional<StorageError>)>;

    // The StorageItem members, in slot order.
    bool isFolder() const override;
    std::string name() const override;
    std::string displayName() const override;
    std::optional<std::uint64_t> size() const override;
    std::optional<Date> date() const override;
    std::shared_ptr<StorageItem> parent() const override;
    std::optional<Children> children() const override;
    // An item inside a folder or bucket that is being deleted reports deleting.
    StorageItemState state() const override;
    std::optional<double> uploadProgress() const override;
    std::optional<StoragePermission> permission() const override;
    // The root's folder set for folders, its file set for files; empty without a root.
    StorageCapability capabilities() const override;
    bool canUpload() const override;
    bool canCreateFolder() const override;
    bool canDelete() const override;
    bool canRename() const override;
    std::optional<FolderOption> folderOption() const override;
    // Observers live at the root, one list for the whole tree, in registration order;
    // one added again keeps its one entry. They are held weakly.
    void addDelegate(const std::shared_ptr<StorageItemDelegate>& delegate) override;
    // Removes the entry that is this very object.
    void removeDelegate(const StorageItemDelegate* delegate) override;
    std::shared_ptr<StorageRequest> enumChildrenRequest() override;
    void clearChildren() override;
    std::shared_ptr<StorageRequest> downloadRequest(const std::optional<std::string>& relativePath,
                                                    std::shared_ptr<StorageWriteStream> stream,
                                                    const std::string& streamName, bool notifies) override;
    std::shared_ptr<StorageRequest> uploadRequest(std::shared_ptr<StorageReadStream> stream,
                                                  const std::string& streamName, const std::string& name,
                                                  bool notifies) override;
    std::shared_ptr<StorageRequest> createFolderRequest(
        const std::string& name, const std::optional<std::vector<FolderOption::Value>>& options) override;
    std::shared_ptr<StorageRequest> deleteRequest(bool notifies) override;
    std::shared_ptr<StorageRequest> deleteIfEmptyRequest(bool notifies) override;
    std::shared_ptr<StorageRequest> renameRequest(const std::string& newName) override;
    std::shared_ptr<StorageRequest> getPermissionRequest() override;
    std::shared_ptr<StorageRequest> setPermissionRequest(StoragePermission permission) override;
    std::string publicURL(bool secure) const override;

    // The operations of the S3 tree itself, continuing the slot order.

    // A new child item made by the child initializer; the item it is called on plays
    // no part but its class, so a subclass's folders make children of its own class.
    virtual std::shared_ptr<AmazonS3StorageChildItem> makeChildItem(
        const std::shared_ptr<AmazonS3StorageRootItem>& root, const S3File& s3File,
        const std::shared_ptr<AmazonS3StorageItem>& parent, const std::shared_ptr<S3Bucket>& s3Bucket) const;
    // Starts or joins the item's listing; the completion runs once on the main
    // thread, after the call returned. Answers the framework request of the running
    // listing (for cancelling), or none. The base does nothing and answers none.
    virtual std::shared_ptr<S3Request> enumChildren(EnumChildrenCompletion completion);
    // Without the bucket: the key prefix inside the bucket that the requests send
    // ("/" for a bucket, "/a/" for a folder, "/a/b.txt" for an object). With it: the
    // path inside the account, bucket first ("/bk/a/b.txt"). The root's name is never
    // part of a child's path.
    virtual std::string path(bool includeBucket) const;
    // The category in front of the item's log lines.
    virtual std::string logTitle() const;

    // Whether a new object, folder or bucket may take this name: one key component
    // that a local disk can hold too, so not empty, no "/", not "." or "..". The
    // create, upload and rename factories refuse any other name with invalidPath.
    static bool isValidNewName(const std::string& name);

    // The root of the tree; none once it is gone. The root answers itself.
    virtual std::shared_ptr<AmazonS3StorageRootItem> root() const;

    // Hands a history record of a successful file transfer to the application, for
    // the account of this item (the one whose hook runs). Failures and folders make
    // no record.
    void postTransferNotification(const std::shared_ptr<AmazonS3StorageItem>& item,
                                  const std::optional<StorageError>& error, StringID textKey,
                                  VellumcrateNotify::Action action) const;

protected:
    AmazonS3StorageItem() = default;
    explicit AmazonS3StorageItem(const std::shared_ptr<AmazonS3StorageRootItem>& root);

    // The refusal of an operation the item does not support.
    static std::shared_ptr<StorageRequest> refusedRequest();
    // The refusal of a name isValidNewName rejects, or none when it may go ahead.
    static std::shared_ptr<StorageRequest> refuseNewName(const std::string& name);
    // Names of one folder compare exactly, letter case included, but canonically
    // equivalent texts (composed or decomposed accents) are the same name.
    static bool isSameName(const std::string& first, const std::string& second);

    std::weak_ptr<AmazonS3StorageRootItem> m_root;
    StorageItemState m_state = StorageItemState::normal;

    // The tree's callbacks set the states of other items of the tree.
    friend class AmazonS3StorageChildItem;
    friend class AmazonS3StorageRootItem;
};
