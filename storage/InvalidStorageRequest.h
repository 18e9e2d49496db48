// The request an item answers for an operation it cannot do. It does no work: once
// executed it completes, on the main queue, with the error it was made with, so a
// refusal travels through the queue, its panel and the error alert like any failure.
// Cancel changes nothing: the completion comes with the stored error whatever happens.
// Main thread only.
#pragma once

#include "storage/ImmediateStorageRequest.h"

class InvalidStorageRequest final : public ImmediateStorageRequest {
public:
    explicit InvalidStorageRequest(StorageError storageError) : m_storageError(std::move(storageError)) {}

    // The usual refusal: `networkError` with the message "invalid request".
    static std::shared_ptr<InvalidStorageRequest> make();
    static std::shared_ptr<InvalidStorageRequest> make(StorageError storageError);

    // A fixed text, not localized.
    std::string title() const override;

private:
    std::optional<StorageError> run() override { return m_storageError; }

    const StorageError m_storageError;
};
