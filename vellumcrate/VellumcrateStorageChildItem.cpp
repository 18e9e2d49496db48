/*
 * Makes every child of this item another item of the same class, so each folder and file below a
 * bucket carries the same hooks. A finished download goes to the static postDownload. That method
 * looks up the hook owner's root and, if it is a Vellumcrate root, has it post the activity.
 * Finished uploads and deletes are handled with no action, so nothing is posted for them.
 */
#include "vellumcrate/VellumcrateStorageChildItem.h"

#include "vellumcrate/VellumcrateStorageRootItem.h"

std::shared_ptr<AmazonS3StorageChildItem> VellumcrateStorageChildItem::makeChildItem(
    const std::shared_ptr<AmazonS3StorageRootItem>& root, const S3File& s3File,
    const std::shared_ptr<AmazonS3StorageItem>& parent, const std::shared_ptr<S3Bucket>& s3Bucket) const
{
    // Because children are made here as this class, every descendant keeps the download hook
    // below, at any depth.
    return std::make_shared<VellumcrateStorageChildItem>(root, parent, s3File, s3Bucket);
}

void VellumcrateStorageChildItem::didDownload(const std::shared_ptr<StorageRequest>&,
                                              const std::shared_ptr<AmazonS3StorageItem>& item,
                                              const std::optional<StorageError>& error)
{
    // This item is the hook owner, so the root that posts is this item's root, while `item` is the
    // one whose download finished.
    postDownload(*this, item, error);
}

// Uploads and deletes post nothing; only downloads reach the service.
void VellumcrateStorageChildItem::didUpload(const std::shared_ptr<StorageRequest>&,
                                            const std::shared_ptr<AmazonS3StorageItem>&,
                                            const std::optional<StorageError>&)
{
}

void VellumcrateStorageChildItem::didDelete(const std::shared_ptr<StorageRequest>&,
                                            const std::shared_ptr<AmazonS3StorageItem>&,
                                            const std::optional<StorageError>&)
{
}

// Static so that an item of another class, such as a bucket item, can pass itself as the hook
// owner and share this path.
void VellumcrateStorageChildItem::postDownload(const AmazonS3StorageItem& hookOwner,
                                               const std::shared_ptr<AmazonS3StorageItem>& item,
                                               const std::optional<StorageError>& error)
{
    // A root of this tree is always a Vellumcrate root; once it is gone nothing is posted.
    if (const auto root = std::dynamic_pointer_cast<VellumcrateStorageRootItem>(hookOwner.root()))
        root->putNotify(item, error);
}
