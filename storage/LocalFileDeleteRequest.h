// Removes one local file, or a folder with everything in it, on the calling (main)
// thread; in the only-when-empty form a folder that holds anything stays and the
// request fails. A link is removed itself, never what it points to. A missing path
// gives fileCreationError. The completion comes on the main queue; cancel does nothing.
#pragma once

#include <string>

#include "storage/ImmediateStorageRequest.h"

class LocalFileDeleteRequest final : public ImmediateStorageRequest {
public:
    explicit LocalFileDeleteRequest(std::string path, bool onlyWhenEmpty = false)
        : m_path(std::move(path)), m_onlyWhenEmpty(onlyWhenEmpty)
    {
    }

    // The text of storageDeleteRequest with "@TARGET" the path.
    std::string title() const override;

private:
    std::optional<StorageError> run() override;

    const std::string m_path;
    const bool m_onlyWhenEmpty;
};
