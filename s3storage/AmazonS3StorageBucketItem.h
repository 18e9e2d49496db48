// A bucket: a child item whose parent is the root and whose S3Bucket is its own. It
// has no fields of its own; a bucket cannot be renamed. Made by the root's bucket
// list (makeBucketItems), never through makeChildItem.
#pragma once

#include "s3storage/AmazonS3StorageChildItem.h"

class AmazonS3StorageBucketItem : public AmazonS3StorageChildItem {
public:
    using AmazonS3StorageChildItem::AmazonS3StorageChildItem;

    bool canRename() const override;
    // The root deletes the bucket (`notifies` is not used: buckets make no record).
    std::shared_ptr<StorageRequest> deleteRequest(bool notifies) override;
    // Refused: the framework empties a bucket before deleting it.
    std::shared_ptr<StorageRequest> deleteIfEmptyRequest(bool notifies) override;
    std::shared_ptr<StorageRequest> renameRequest(const std::string& newName) override;
};
