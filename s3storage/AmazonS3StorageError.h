// The one conversion of a framework error into a storage error, used by every S3
// request and by the bucket-list and listing answers. Pure; any thread.
#pragma once

#include "Bucketry/S3Error.h"
#include "storage/StorageError.h"

// A rejected access key or signature gives loginFailed, an exceeded quota
// quotaExceeded, a cancelled operation canceled, anything else (access denied
// included) networkError. Codes compare exactly, letter case included. The native
// message is the framework's code, "\n" and its message.
StorageError storageError(const S3Error& s3Error);
