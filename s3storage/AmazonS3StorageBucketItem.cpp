#include "s3storage/AmazonS3StorageBucketItem.h"

bool AmazonS3StorageBucketItem::canRename() const
{
    return false;
}
