// The root of an S3 account's tree (Amazon S3, an S3-compatible service, the maker's
// S3-compatible service; the maker's storage service subclasses it). It owns the
// account's framework client, the capability sets every item of the tree reports,
// the bucket items and the tree's one observer list. Its children are the buckets,
// which only the bucket list loads.
//
// The maker's service replaces displayName, canCreateFolder, createFolderRequest,
// canDelete, folderOption, logTitle and makeBucketItems: they stay virtual.
//
// Ownership: the account's connection holds the root, the root its bucket items.
// Made with std::make_shared. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bucketry/S3.h"
#include "lib/SystemInfos.h"
#include "s3storage/AmazonS3StorageItem.h"

class AmazonS3RenameRequest;
class AmazonS3StorageBucketItem;

class AmazonS3StorageRootItem : public AmazonS3StorageItem {
public:
    // A running rename's entry, keyed by the account path of the new name.
    class RenamingItem {
    public:
        std::shared_ptr<AmazonS3RenameRequest> request;
        // The item whose name the request changes.
        std::shared_ptr<AmazonS3StorageChildItem> oldItem;
        // The item under the new name, once the rename made it.
        std::shared_ptr<AmazonS3StorageChildItem> newItem;
    };

    // Makes the account's client; sends nothing. The client talks plain HTTP only
    // for an endpoint written with the scheme "http"; a compatible service always
    // gets the region "us-east-1", Amazon S3 the one its endpoint names.
    AmazonS3StorageRootItem(std::string rootName, bool isCompatible, StorageCapability excludedCapabilities,
                            std::string accessKeyID, std::string secretAccessKey, std::string endPoint,
                            S3::SignVersion signVersion);

    std::string name() const override;
    std::optional<Children> children() const override;
    // True: a folder made at the root is a bucket.
    bool canCreateFolder() const override;
    bool canDelete() const override;
    bool canRename() const override;
    // Answers from the bucket list loaded when the account connected.
    std::shared_ptr<StorageRequest> enumChildrenRequest() override;
    // An object of one of the buckets by its path below the root ("/bk/a/b.txt" or
    // "bk/a/b.txt"). A path that names no object of a known bucket fails with
    // invalidPath.
    std::shared_ptr<StorageRequest> downloadRequest(const std::optional<std::string>& relativePath,
                                                    std::shared_ptr<StorageWriteStream> stream,
                                                    const std::string& streamName, bool notifies) override;
    // Creates the bucket `name` (a name isValidNewName rejects is refused); for Amazon
    // S3 the first option's index picks its region from the region table (none
    // outside the table).
    std::shared_ptr<StorageRequest> createFolderRequest(
        const std::string& name, const std::optional<std::vector<FolderOption::Value>>& options) override;
    // Forgets every bucket's children (each bucket that had some tells the observers),
    // then tells the observers about the root; the buckets themselves stay.
    void clearChildren() override;
    // The bucket-creation dialog of the client's kind, in the interface language.
    std::optional<FolderOption> folderOption() const override;
    std::shared_ptr<AmazonS3StorageRootItem> root() const override;
    // Never goes to the network: completes with success in a later turn of the main
    // queue and answers none.
    std::shared_ptr<S3Request> enumChildren(EnumChildrenCompletion completion) override;

    // Deletes a bucket item of this root (a refused request for any other).
    std::shared_ptr<StorageRequest> deleteBucketRequest(const std::shared_ptr<AmazonS3StorageBucketItem>& bucketItem);

    // The tree's side of the bucket requests.
    void bucketDeleteDidStart(const std::shared_ptr<AmazonS3StorageBucketItem>& bucketItem);
    void bucketDeleteDidFinish(bool deleted, const std::shared_ptr<AmazonS3StorageBucketItem>& bucketItem);
    // A created bucket joins the end of a loaded bucket list.
    void bucketCreateDidFinish(const std::shared_ptr<S3Bucket>& s3Bucket);

    // Lists the account's buckets and replaces the bucket items when that succeeds;
    // a failure keeps the old ones. The completion runs once on the main thread.
    // Cannot be cancelled. Sends no notice.
    void requestBucketList(EnumChildrenCompletion completion);

    // One bucket item per framework bucket, in the given order (two buckets of one
    // name give two items), each with the root as parent.
    virtual std::vector<std::shared_ptr<AmazonS3StorageBucketItem>> makeBucketItems(
        const std::vector<std::shared_ptr<S3Bucket>>& s3Buckets);

    // The host of the bucket's public object addresses: a compatible service's
    // configured host, with the port its endpoint names, for Amazon S3 the host of
    // the bucket's region; none for a region missing from the table.
    std::optional<std::string> publicHost(const S3Bucket& s3Bucket) const;

    // The bucket-creation dialogs per interface language (en, ja), built once per
    // kind of service and kept for the process: Amazon S3's asks for a region,
    // a compatible service's only for the name.
    static const std::map<Language, FolderOption>& bucketCreationOptions(bool isCompatible);

    // The running renames. The renaming key of an item is its path inside the account
    // without the leading "/", with a final "/" for a folder ("bk/a/c.txt", "bk/a/e/").
    static std::string renamingKey(const AmazonS3StorageItem& item);
    // The key of the name `newName` inside `parent`, formed when a rename starts.
    static std::string renamingKey(const AmazonS3StorageItem& parent, const std::string& newName, bool isFolder);
    // Registers a rename under `key`. A running rename already there keeps its
    // record: the newcomer's name check finds it and refuses the name.
    void startRenaming(const std::string& key, std::shared_ptr<RenamingItem> renaming);
    // The item is the one a running rename makes (by its key).
    bool isRenamingTarget(const AmazonS3StorageItem& item) const;
    // The item is the one a running rename gives a new name (by identity).
    bool isRenamingOldItem(const AmazonS3StorageItem& item) const;
    // The record under the item's key takes it as the item under the new name.
    void setRenamingNewItem(const std::shared_ptr<AmazonS3StorageChildItem>& item);
    // The rename that makes the item (or the item under `key`); none when no rename
    // makes it.
    std::shared_ptr<AmazonS3RenameRequest> renamingRequest(const AmazonS3StorageItem& item) const;
    std::shared_ptr<AmazonS3RenameRequest> renamingRequest(const std::string& key) const;
    // Removes the record of `request`'s rename to `newName` inside `parent` and
    // answers the item the rename made, if it made one.
    std::shared_ptr<AmazonS3StorageChildItem> finishRenaming(const AmazonS3StorageItem& parent,
                                                             const std::string& newName, bool isFolder,
                                                             const AmazonS3RenameRequest& request);

    // Calls the notice on every observer of the tree, in registration order.
    void notifyDelegates(const std::function<void(StorageItemDelegate&)>& notice) const;

    const std::shared_ptr<S3>& s3() const { return m_s3; }
    StorageCapability folderCapabilities() const { return m_folderCapabilities; }
    StorageCapability fileCapabilities() const { return m_fileCapabilities; }

protected:
    void bucketListAnswered(const std::string& startText, std::vector<std::shared_ptr<S3Bucket>> s3Buckets,
                            const std::optional<S3Error>& s3Error, const EnumChildrenCompletion& completion);
    // "name:region", as the bucket list's debug line shows a bucket.
    static std::string bucketLogEntry(const S3Bucket& s3Bucket);

    std::string m_rootName;
    std::shared_ptr<S3> m_s3;
    StorageCapability m_folderCapabilities;
    StorageCapability m_fileCapabilities;
    // In bucket-list order; none until a bucket list arrived.
    std::optional<std::vector<std::shared_ptr<AmazonS3StorageBucketItem>>> m_bucketItems;
    // The tree's observers in registration order, held weakly.
    std::vector<std::weak_ptr<StorageItemDelegate>> m_delegates;
    // The running renames, keyed by the new name's account path without the leading "/".
    std::map<std::string, std::shared_ptr<RenamingItem>> m_renamings;

    friend class AmazonS3StorageItem;
};
