// Removes one local file, or a folder with everything in it, on the calling (main)
// thread. A link is removed itself, never what it points to. A missing path gives
// fileCreationError. The completion comes on the main queue; cancel does nothing.
#pragma once

#include <string>

#include "storage/ImmediateStorageRequest.h"

class LocalFileDeleteRequest final : public ImmediateStorageRequest {
public:
    explicit LocalFileDeleteRequest(std::string path) : m_path(std::move(path)) {}

    // The text of storageDeleteRequest with "@TARGET" the path.
    std::string title() const override;

private:
    std::optional<StorageError> run() override;

    const std::string m_path;
};
