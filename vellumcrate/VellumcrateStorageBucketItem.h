// A bucket of a Vellumcrate account, shown under the user record's name; it cannot be
// deleted. Its folders and files are Vellumcrate child items.
//
// Ownership: the root holds its bucket items; made by the root's bucket list. Main
// thread only.
#pragma once

#include "s3storage/AmazonS3StorageBucketItem.h"
#include "vellumcrate/VellumcrateUser.h"

class VellumcrateStorageRootItem;

class VellumcrateStorageBucketItem : public AmazonS3StorageBucketItem {
public:
    VellumcrateStorageBucketItem(const std::shared_ptr<VellumcrateStorageRootItem>& root,
                                 std::shared_ptr<S3Bucket> s3Bucket, VellumcrateRequest::User::Bucket bucket);

    std::string displayName() const override;
    bool canDelete() const override;
    // Refused, like canDelete: the service's buckets are never deleted (nor emptied).
    std::shared_ptr<StorageRequest> deleteRequest(bool notifies) override;
    std::shared_ptr<AmazonS3StorageChildItem> makeChildItem(const std::shared_ptr<AmazonS3StorageRootItem>& root,
                                                            const S3File& s3File,
                                                            const std::shared_ptr<AmazonS3StorageItem>& parent,
                                                            const std::shared_ptr<S3Bucket>& s3Bucket) const override;
    std::string logTitle() const override;
    // A download is posted to the service; uploads and deletes make nothing here: they
    // reach the history through the service's own events.
    void didDownload(const std::shared_ptr<StorageRequest>& request, const std::shared_ptr<AmazonS3StorageItem>& item,
                     const std::optional<StorageError>& error) override;
    void didUpload(const std::shared_ptr<StorageRequest>& request, const std::shared_ptr<AmazonS3StorageItem>& item,
                   const std::optional<StorageError>& error) override;
    void didDelete(const std::shared_ptr<StorageRequest>& request, const std::shared_ptr<AmazonS3StorageItem>& item,
                   const std::optional<StorageError>& error) override;

    const VellumcrateRequest::User::Bucket& vellumcrateBucket() const { return m_vellumcrateBucket; }

private:
    const VellumcrateRequest::User::Bucket m_vellumcrateBucket;
};
