// Removes one local file, or a folder with everything in it, on the calling (main)
// thread. A link is removed itself, never what it points to. A missing path gives
// fileCreationError. The completion comes on the main queue; cancel does nothing.
#pragma once

#include <string>

#include "storage/StorageRequest.h"

class LocalFileDeleteRequest final : public StorageRequest {
public:
    explicit LocalFileDeleteRequest(std::string path) : m_path(std::move(path)) {}

    // The text of storageDeleteRequest with "@TARGET" the path.
    std::string title() const override;
    double progress() const override { return m_completed ? 100.0 : 0.0; }
    void execute(Completion completion) override;
    void cancel() override {}

private:
    const std::string m_path;
    bool m_executed = false;
    bool m_completed = false;
};
