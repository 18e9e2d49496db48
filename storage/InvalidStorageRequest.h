// The request an item answers for an operation it cannot do. It does no work: once
// executed it completes, on the main queue, with the error it was made with, so a
// refusal travels through the queue, its panel and the error alert like any failure.
// Main thread only.
#pragma once

#include "storage/StorageRequest.h"

class InvalidStorageRequest final : public StorageRequest {
public:
    explicit InvalidStorageRequest(StorageError storageError) : m_storageError(std::move(storageError)) {}

    // The usual refusal: `networkError` with the message "invalid request".
    static std::shared_ptr<InvalidStorageRequest> make();
    static std::shared_ptr<InvalidStorageRequest> make(StorageError storageError);

    // A fixed text, not localized.
    std::string title() const override;
    // 0, then 100 once completed.
    double progress() const override;
    void execute(Completion completion) override;
    // Does nothing: the completion comes with the stored error whatever happens.
    void cancel() override {}

private:
    const StorageError m_storageError;
    bool m_completed = false;
};
