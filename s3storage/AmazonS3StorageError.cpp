#include "s3storage/AmazonS3StorageError.h"

StorageError storageError(const S3Error& s3Error)
{
    StorageError::Code code = StorageError::Code::networkError;
    if (s3Error.code == S3Error::rawValue(S3Error::Code::InvalidAccessKeyId) ||
        s3Error.code == S3Error::rawValue(S3Error::Code::SignatureDoesNotMatch))
        code = StorageError::Code::loginFailed;
    else if (s3Error.code == S3Error::rawValue(S3Error::Code::QuotaExceeded))
        code = StorageError::Code::quotaExceeded;
    else if (s3Error.isCanceled())
        code = StorageError::Code::canceled;
    return StorageError(code, s3Error.code + "\n" + s3Error.message);
}
