/*
 * Builds refusal requests. The no-argument form uses networkError with the fixed invalid-request
 * message, and title returns that same unlocalized text.
 */
#include "storage/InvalidStorageRequest.h"

std::shared_ptr<InvalidStorageRequest> InvalidStorageRequest::make()
{
    return make(StorageError(StorageError::Code::networkError, STORAGE_INVALID_REQUEST_MESSAGE));
}

std::shared_ptr<InvalidStorageRequest> InvalidStorageRequest::make(StorageError storageError)
{
    return std::make_shared<InvalidStorageRequest>(std::move(storageError));
}

std::string InvalidStorageRequest::title() const
{
    return STORAGE_INVALID_REQUEST_MESSAGE;
}
