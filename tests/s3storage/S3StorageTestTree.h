// A small S3 item tree made without a server: root "R", bucket "bk", folder "a" and
// object "b.txt" (12 bytes) in it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "Bucketry/S3Bucket.h"
#include "s3storage/AmazonS3StorageBucketItem.h"
#include "s3storage/AmazonS3StorageRootItem.h"

namespace s3storagetest {

// A fixed modification time, so tests can compare the object's date with a known value instead of
// the clock.
inline const StorageItem::Date OBJECT_DATE = StorageItem::Date(std::chrono::seconds(1700000000));

// Every root made here is named "R", signs with version 4 and carries fixed credentials;
// `isCompatible` and `endPoint` are the only parts a test varies.
inline std::shared_ptr<AmazonS3StorageRootItem> makeRoot(bool isCompatible, const std::string& endPoint)
{
    return std::make_shared<AmazonS3StorageRootItem>("R", isCompatible, StorageCapability(), "AK", "SK", endPoint,
                                                     S3::SignVersion::v4);
}

struct Tree {
    std::shared_ptr<AmazonS3StorageRootItem> root;
    std::shared_ptr<S3Bucket> s3Bucket;
    std::shared_ptr<AmazonS3StorageBucketItem> bucket;
    std::shared_ptr<AmazonS3StorageChildItem> folder;
    std::shared_ptr<AmazonS3StorageChildItem> object;
};

// Built top down: the root, then one S3Bucket, then its bucket item, then the folder under that
// item and the object under the folder, each child sharing the root and the bucket.
inline Tree makeTree(bool isCompatible, const std::string& endPoint, const std::string& bucketRegion = "us-east-1")
{
    Tree tree;
    tree.root = makeRoot(isCompatible, endPoint);
    tree.s3Bucket = std::make_shared<S3Bucket>(tree.root->s3()->s3Info(), "bk", bucketRegion);
    // One S3Bucket is given, so front() is its bucket item.
    tree.bucket = tree.root->makeBucketItems({tree.s3Bucket}).front();
    tree.folder = tree.bucket->makeChildItem(tree.root, S3File(true, "a"), tree.bucket, tree.s3Bucket);
    tree.object =
        tree.folder->makeChildItem(tree.root, S3File(false, "b.txt", 12, OBJECT_DATE), tree.folder, tree.s3Bucket);
    return tree;
}

}  // namespace s3storagetest
