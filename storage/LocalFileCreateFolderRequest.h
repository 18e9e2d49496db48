// Creates one local folder with every missing folder on the way. An existing folder
// is a success; anything else in the way gives fileCreationError. The work is one
// file-system call on the calling (main) thread; the completion comes on the main
// queue. Cancel does nothing: the work is done within execute.
#pragma once

#include <string>

#include "storage/ImmediateStorageRequest.h"

class LocalFileCreateFolderRequest final : public ImmediateStorageRequest {
public:
    explicit LocalFileCreateFolderRequest(std::string path) : m_path(std::move(path)) {}

    // The text of storageCreateFolderRequest with "@SRC" the path.
    std::string title() const override;

private:
    std::optional<StorageError> run() override;

    const std::string m_path;
};
