#include "s3storage/AmazonS3Request.h"

#include <utility>

#include "Bucketry/S3Request.h"
#include "lib/Constants.h"
#include "s3storage/AmazonS3StorageError.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"

AmazonS3Request::AmazonS3Request(std::shared_ptr<StorageItem> storageItem) : m_storageItem(std::move(storageItem)) {}

double AmazonS3Request::progress() const
{
    if (!m_s3Request)
        return 0.0;
    const auto progress = m_s3Request->progress();
    return progress ? progress->percent : 0.0;
}

void AmazonS3Request::cancel()
{
    if (m_s3Request)
        m_s3Request->cancel();
}

std::string AmazonS3Request::logStart(const std::string& text) const
{
    return StorageItemUtil::logItemRequest(LOG_AMAZONS3, text, *m_storageItem);
}

std::optional<StorageError> AmazonS3Request::logAnswer(const std::string& startText,
                                                       const std::optional<S3Error>& s3Error) const
{
    std::optional<StorageError> error;
    if (s3Error)
        error = storageError(*s3Error);
    StorageItemUtil::logItemRequestFailure(LOG_AMAZONS3, startText, error, *m_storageItem);
    return error;
}

void AmazonS3Request::logFailure(const std::string& startText, const StorageError& error) const
{
    StorageItemUtil::logItemRequestFailure(LOG_AMAZONS3, startText, error, *m_storageItem);
}

bool AmazonS3Request::namesObject(const std::string& remotePath)
{
    return !remotePath.empty() && !remotePath.ends_with('/');
}

bool AmazonS3Request::namesObjectOrFolder(const std::string& remotePath)
{
    return !remotePath.empty() && remotePath != "/";
}

StorageError AmazonS3Request::invalidPathError()
{
    return StorageError(StorageError::Code::invalidPath, "");
}
