#include "s3storage/AmazonS3SetPermissionRequest.h"

#include <utility>

#include "Bucketry/S3Bucket.h"
#include "lib/Constants.h"
#include "lib/Logger.h"
#include "platform/Dispatch.h"
#include "s3storage/AmazonS3GetPermissionRequest.h"

AmazonS3SetPermissionRequest::AmazonS3SetPermissionRequest(std::shared_ptr<StorageItem> storageItem,
                                                           std::shared_ptr<S3Bucket> s3Bucket, std::string remotePath,
                                                           StoragePermission permission)
    : AmazonS3Request(std::move(storageItem)),
      m_s3Bucket(std::move(s3Bucket)),
      m_remotePath(std::move(remotePath)),
      m_permission(permission)
{
}

std::string AmazonS3SetPermissionRequest::title() const
{
    return "[internal]set permission";
}

S3ACL AmazonS3SetPermissionRequest::changedACL(const S3ACL& acl, StoragePermission permission)
{
    std::vector<S3ACL::Grant> grants;
    bool found = false;
    for (const auto& grant : acl.grants()) {
        if (!AmazonS3GetPermissionRequest::isPublicReadGrant(grant)) {
            grants.push_back(grant);
            continue;
        }
        found = true;
        if (permission == StoragePermission::private_)
            applicationLog(std::string(LOG_AMAZONS3) + " public -> private", Logger::LogLevel::debug);
        else
            grants.push_back(grant);
    }
    if (permission == StoragePermission::public_ && !found)
        grants.emplace_back(std::make_shared<S3ACL::GranteeGroup>(S3ACL::GranteeGroupType::allUsers),
                            S3ACL::Permission::read);
    return S3ACL(acl.owner(), std::move(grants));
}

void AmazonS3SetPermissionRequest::execute(Completion completion)
{
    const std::string startText = logStart("prepare set permission");
    if (!namesObjectOrFolder(m_remotePath)) {
        // "" or "/" would change the bucket's own list.
        logFailure(startText, invalidPathError());
        answered(invalidPathError(), std::move(completion));
        return;
    }
    const auto self = shared<AmazonS3SetPermissionRequest>();
    m_s3Request = m_s3Bucket->getACL(m_remotePath, [self, startText, completion = std::move(completion)](
                                                       std::shared_ptr<const S3ACL> acl,
                                                       std::optional<S3Error> s3Error) mutable {
        if (const auto error = self->logAnswer(startText, s3Error); error || !acl)
            return self->answered(error ? error : StorageError(StorageError::Code::networkError, ""),
                                  std::move(completion));
        self->write(changedACL(*acl, self->m_permission), std::move(completion));
    });
}

void AmazonS3SetPermissionRequest::write(const S3ACL& acl, Completion completion)
{
    const std::string startText =
        logStart(std::string("set permission ") + (m_permission == StoragePermission::public_ ? "public" : "private"));
    const auto self = shared<AmazonS3SetPermissionRequest>();
    m_s3Request = m_s3Bucket->setACL(m_remotePath, acl, [self, startText, completion = std::move(completion)](
                                                            std::optional<S3Error> s3Error) {
        self->answered(self->logAnswer(startText, s3Error), completion);
    });
}

void AmazonS3SetPermissionRequest::answered(const std::optional<StorageError>& error, Completion completion)
{
    platform::DispatchQueue::main()->async(
        [self = shared<AmazonS3SetPermissionRequest>(), error, completion = std::move(completion)] { completion(error); });
}
