#include <gtest/gtest.h>

#include "s3storage/AmazonS3StorageError.h"

namespace {

TEST(AmazonS3StorageError, ConvertsFrameworkErrorsByTheirExactCode)
{
    struct Case {
        const char* code;
        const char* message;
        StorageError::Code expected;
        const char* nativeMessage;
    };
    const Case cases[] = {
        {"InvalidAccessKeyId", "no such key", StorageError::Code::loginFailed, "InvalidAccessKeyId\nno such key"},
        {"SignatureDoesNotMatch", "", StorageError::Code::loginFailed, "SignatureDoesNotMatch\n"},
        {"QuotaExceeded", "full", StorageError::Code::quotaExceeded, "QuotaExceeded\nfull"},
        {"Canceled", "Canceled", StorageError::Code::canceled, "Canceled\nCanceled"},
        {"AccessDenied", "denied", StorageError::Code::networkError, "AccessDenied\ndenied"},
        {"invalidaccesskeyid", "m", StorageError::Code::networkError, "invalidaccesskeyid\nm"},
        {"NetworkError", "refused", StorageError::Code::networkError, "NetworkError\nrefused"},
        {"", "", StorageError::Code::networkError, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const StorageError error = storageError(S3Error(c.code, c.message));
        EXPECT_EQ(error.code(), c.expected);
        EXPECT_EQ(error.nativeMessage(), c.nativeMessage);
    }
}

}  // namespace
