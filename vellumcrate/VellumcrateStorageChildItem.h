// A folder or file in a Vellumcrate bucket: an S3 child item whose children are of its
// own class and whose finished downloads are posted to the service (see the bucket
// item). Its log lines keep the S3 items' category.
//
// Ownership: its folder holds it. Main thread only.
#pragma once

#include "s3storage/AmazonS3StorageChildItem.h"

class VellumcrateStorageChildItem : public AmazonS3StorageChildItem {
public:
    using AmazonS3StorageChildItem::AmazonS3StorageChildItem;

    std::shared_ptr<AmazonS3StorageChildItem> makeChildItem(const std::shared_ptr<AmazonS3StorageRootItem>& root,
                                                            const S3File& s3File,
                                                            const std::shared_ptr<AmazonS3StorageItem>& parent,
                                                            const std::shared_ptr<S3Bucket>& s3Bucket) const override;
    void didDownload(const std::shared_ptr<StorageRequest>& request, const std::shared_ptr<AmazonS3StorageItem>& item,
                     const std::optional<StorageError>& error) override;
    void didUpload(const std::shared_ptr<StorageRequest>& request, const std::shared_ptr<AmazonS3StorageItem>& item,
                   const std::optional<StorageError>& error) override;
    void didDelete(const std::shared_ptr<StorageRequest>& request, const std::shared_ptr<AmazonS3StorageItem>& item,
                   const std::optional<StorageError>& error) override;

    // The download hook of the bucket and child items: the root posts the activity.
    static void postDownload(const AmazonS3StorageItem& hookOwner, const std::shared_ptr<AmazonS3StorageItem>& item,
                             const std::optional<StorageError>& error);
};
