// Creates one local folder with every missing folder on the way. An existing folder
// is a success; anything else in the way gives fileCreationError. The work is one
// file-system call on the calling (main) thread; the completion comes on the main
// queue. Cancel does nothing: the work is done within execute.
#pragma once

#include <string>

#include "storage/StorageRequest.h"

class LocalFileCreateFolderRequest final : public StorageRequest {
public:
    explicit LocalFileCreateFolderRequest(std::string path) : m_path(std::move(path)) {}

    // The text of storageCreateFolderRequest with "@SRC" the path.
    std::string title() const override;
    // 0, then 100 once completed.
    double progress() const override { return m_completed ? 100.0 : 0.0; }
    void execute(Completion completion) override;
    void cancel() override {}

private:
    const std::string m_path;
    bool m_executed = false;
    bool m_completed = false;
};
