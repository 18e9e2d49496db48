#include "s3storage/AmazonS3StorageBucketItem.h"

#include "s3storage/AmazonS3StorageRootItem.h"

bool AmazonS3StorageBucketItem::canRename() const
{
    return false;
}

std::shared_ptr<StorageRequest> AmazonS3StorageBucketItem::deleteRequest(bool)
{
    const auto root = this->root();
    if (!root)
        return refusedRequest();
    return root->deleteBucketRequest(std::static_pointer_cast<AmazonS3StorageBucketItem>(shared_from_this()));
}

std::shared_ptr<StorageRequest> AmazonS3StorageBucketItem::deleteIfEmptyRequest(bool)
{
    return refusedRequest();
}

std::shared_ptr<StorageRequest> AmazonS3StorageBucketItem::renameRequest(const std::string&)
{
    return refusedRequest();
}
