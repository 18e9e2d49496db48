/*
 * Reads an object's or folder's access control list through the bucket and reduces it to public or
 * private. execute refuses paths that name neither; otherwise it starts getACL. The answer is
 * logged, turned into a permission by permissionOf and passed with the error to answered. answered
 * posts the tree's callback with the permission, then the caller's completion with the error.
 */
#include "s3storage/AmazonS3GetPermissionRequest.h"

#include <utility>

#include "Bucketry/S3Bucket.h"
#include "platform/Dispatch.h"

AmazonS3GetPermissionRequest::AmazonS3GetPermissionRequest(std::shared_ptr<StorageItem> storageItem,
                                                           std::shared_ptr<S3Bucket> s3Bucket, std::string remotePath,
                                                           ItemCompletion completion)
    : AmazonS3Request(std::move(storageItem)),
      m_s3Bucket(std::move(s3Bucket)),
      m_remotePath(std::move(remotePath)),
      m_completion(std::move(completion))
{
}

std::string AmazonS3GetPermissionRequest::title() const
{
    return "[internal]get permission";
}

bool AmazonS3GetPermissionRequest::isPublicReadGrant(const S3ACL::Grant& grant)
{
    const S3ACL::GranteeGroup* group = grant.grantee().asGroup();
    // A grantee that is not a group, or a group other than all users, never makes a grant public.
    if (!group || group->group() != S3ACL::GranteeGroupType::allUsers)
        return false;
    return grant.permission() == S3ACL::Permission::read || grant.permission() == S3ACL::Permission::fullControl;
}

StoragePermission AmazonS3GetPermissionRequest::permissionOf(const S3ACL& acl)
{
    // The first public grant decides. A list with no grants, or with only other grants, yields
    // private.
    for (const auto& grant : acl.grants())
        if (isPublicReadGrant(grant))
            return StoragePermission::public_;
    return StoragePermission::private_;
}

void AmazonS3GetPermissionRequest::execute(Completion completion)
{
    const std::string startText = logStart("get permission");
    if (!namesObjectOrFolder(m_remotePath)) {
        // "" or "/" would read the bucket's own list.
        logFailure(startText, invalidPathError());
        answered(invalidPathError(), std::nullopt, std::move(completion));
        return;
    }
    const auto self = shared<AmazonS3GetPermissionRequest>();
    m_s3Request = m_s3Bucket->getACL(m_remotePath, [self, startText, completion = std::move(completion)](
                                                       std::shared_ptr<const S3ACL> acl,
                                                       std::optional<S3Error> s3Error) {
        const auto error = self->logAnswer(startText, s3Error);
        std::optional<StoragePermission> permission;
        // A success without an ACL leaves the permission empty, while the caller still gets no
        // error.
        if (!error && acl)
            permission = permissionOf(*acl);
        self->answered(error, permission, completion);
    });
}

void AmazonS3GetPermissionRequest::answered(const std::optional<StorageError>& error,
                                            const std::optional<StoragePermission>& permission, Completion completion)
{
    platform::DispatchQueue::main()->async(
        [self = shared<AmazonS3GetPermissionRequest>(), error, permission, completion = std::move(completion)] {
            // The tree gets the permission and never the error; the caller gets only the error.
            if (self->m_completion)
                self->m_completion(self, permission);
            completion(error);
        });
}
