// Reads an object's access control list and answers whether everybody may read it
// (public) or not (private). Made by an object's or folder's getPermissionRequest
// with the tree's callback, which gets the permission read (none on failure) just
// before the caller's completion. Run by the file information window, outside the
// queue. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Bucketry/S3ACL.h"
#include "s3storage/AmazonS3Request.h"
#include "storage/StorageTypes.h"

class S3Bucket;

class AmazonS3GetPermissionRequest : public AmazonS3Request {
public:
    using ItemCompletion = std::function<void(const std::shared_ptr<AmazonS3GetPermissionRequest>&,
                                              const std::optional<StoragePermission>&)>;

    AmazonS3GetPermissionRequest(std::shared_ptr<StorageItem> storageItem, std::shared_ptr<S3Bucket> s3Bucket,
                                 std::string remotePath, ItemCompletion completion);

    // A fixed text: the request never enters a queue.
    std::string title() const override;
    void execute(Completion completion) override;

    // A grant that lets everybody read: the all-users group with READ, or with
    // FULL_CONTROL, which includes reading.
    static bool isPublicReadGrant(const S3ACL::Grant& grant);
    // Public when at least one grant is a public-read grant.
    static StoragePermission permissionOf(const S3ACL& acl);

private:
    void answered(const std::optional<StorageError>& error, const std::optional<StoragePermission>& permission,
                  Completion completion);

    const std::shared_ptr<S3Bucket> m_s3Bucket;
    const std::string m_remotePath;
    ItemCompletion m_completion;
};
