/*
 * Adapts the S3 bucket item to a bucket of a Vellumcrate account. The shown name comes from the
 * user record's bucket, deletion is refused, and child items are built as Vellumcrate child items.
 * After a download, the bucket, the item and any error go to
 * VellumcrateStorageChildItem::postDownload; the upload and delete hooks have empty bodies.
 */
#include "vellumcrate/VellumcrateStorageBucketItem.h"

#include "lib/Constants.h"
#include "vellumcrate/VellumcrateStorageChildItem.h"
#include "vellumcrate/VellumcrateStorageRootItem.h"

VellumcrateStorageBucketItem::VellumcrateStorageBucketItem(const std::shared_ptr<VellumcrateStorageRootItem>& root,
                                                           std::shared_ptr<S3Bucket> s3Bucket,
                                                           VellumcrateRequest::User::Bucket bucket)
    : AmazonS3StorageBucketItem(root, root, S3File(true, s3Bucket->name()), s3Bucket),
      m_vellumcrateBucket(std::move(bucket))
{
}

std::string VellumcrateStorageBucketItem::displayName() const
{
    // Whatever the S3 bucket is called, the user sees the record's name.
    return m_vellumcrateBucket.name;
}

bool VellumcrateStorageBucketItem::canDelete() const
{
    return false;
}

std::shared_ptr<StorageRequest> VellumcrateStorageBucketItem::deleteRequest(bool)
{
    // The bool is ignored: the same refused request comes back either way.
    return refusedRequest();
}

std::shared_ptr<AmazonS3StorageChildItem> VellumcrateStorageBucketItem::makeChildItem(
    const std::shared_ptr<AmazonS3StorageRootItem>& root, const S3File& s3File,
    const std::shared_ptr<AmazonS3StorageItem>& parent, const std::shared_ptr<S3Bucket>& s3Bucket) const
{
    // Children listed under this bucket are built as VellumcrateStorageChildItem rather than as
    // plain S3 child items.
    return std::make_shared<VellumcrateStorageChildItem>(root, parent, s3File, s3Bucket);
}

std::string VellumcrateStorageBucketItem::logTitle() const
{
    return LOG_VELLUMCRATE;
}

void VellumcrateStorageBucketItem::didDownload(const std::shared_ptr<StorageRequest>&,
                                               const std::shared_ptr<AmazonS3StorageItem>& item,
                                               const std::optional<StorageError>& error)
{
    // The request is not used; the bucket, the downloaded item and any error are handed on
    // unchanged, so failed downloads reach postDownload too.
    VellumcrateStorageChildItem::postDownload(*this, item, error);
}

// The empty body means finishing an upload posts nothing from this item.
void VellumcrateStorageBucketItem::didUpload(const std::shared_ptr<StorageRequest>&,
                                             const std::shared_ptr<AmazonS3StorageItem>&,
                                             const std::optional<StorageError>&)
{
}

void VellumcrateStorageBucketItem::didDelete(const std::shared_ptr<StorageRequest>&,
                                             const std::shared_ptr<AmazonS3StorageItem>&,
                                             const std::optional<StorageError>&)
{
}
