// Makes an object public or private: reads its access control list, adds or drops
// the grants that let everybody read, and writes the whole list back (also when
// nothing changed). Has no callback into the tree: the item's permission stays until
// it is read again. Run by the file information window, outside the queue. Main
// thread only.
#pragma once

#include <memory>
#include <string>

#include "Bucketry/S3ACL.h"
#include "s3storage/AmazonS3Request.h"
#include "storage/StorageTypes.h"

class S3Bucket;

class AmazonS3SetPermissionRequest : public AmazonS3Request {
public:
    AmazonS3SetPermissionRequest(std::shared_ptr<StorageItem> storageItem, std::shared_ptr<S3Bucket> s3Bucket,
                                 std::string remotePath, StoragePermission permission);

    // A fixed text: the request never enters a queue.
    std::string title() const override;
    void execute(Completion completion) override;

    // The list to write for `permission`: the owner and every other grant kept in
    // order; public-read grants dropped for private, one all-users READ grant added
    // for public when there is none.
    static S3ACL changedACL(const S3ACL& acl, StoragePermission permission);

private:
    void write(const S3ACL& acl, Completion completion);
    void answered(const std::optional<StorageError>& error, Completion completion);

    const std::shared_ptr<S3Bucket> m_s3Bucket;
    const std::string m_remotePath;
    const StoragePermission m_permission;
};
