#include "storage/InvalidStorageRequest.h"

#include "platform/Dispatch.h"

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

double InvalidStorageRequest::progress() const
{
    return m_completed ? 100.0 : 0.0;
}

void InvalidStorageRequest::execute(Completion completion)
{
    auto self = std::static_pointer_cast<InvalidStorageRequest>(shared_from_this());
    platform::DispatchQueue::main()->async([self, completion = std::move(completion)] {
        self->m_completed = true;
        if (completion)
            completion(self->m_storageError);
    });
}
