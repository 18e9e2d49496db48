// The choosers a storage window's commands open, and where the Desktop is: one seam, so
// that tests can answer in place of the user. The built-in FileDialogPanels opens
// window-modal QFileDialogs with open() and answers when they end.
//
// Ownership: a window's controller holds its panels (std::shared_ptr). Main thread
// only; every answer comes later, on the main thread, exactly once, with none when the
// user cancels.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

class StorageWindowPanels {
public:
    using PathAnswer = std::function<void(std::optional<std::string> path)>;
    using PathsAnswer = std::function<void(std::optional<std::vector<std::string>> paths)>;

    virtual ~StorageWindowPanels() = default;

    // A save chooser on the window, its name filled in; it asks itself before an
    // existing file is replaced. Answers the chosen file's path.
    virtual void chooseSaveFile(QWidget* window, const std::string& name, PathAnswer answer) = 0;
    // One folder.
    virtual void chooseFolder(QWidget* window, PathAnswer answer) = 0;
    // Files and folders together, in the chooser's order.
    virtual void chooseUploadSources(QWidget* window, PathsAnswer answer) = 0;
    // The user's Desktop folder, made when missing; empty when there is none.
    virtual std::string desktopPath() = 0;
};

class FileDialogPanels final : public StorageWindowPanels {
public:
    void chooseSaveFile(QWidget* window, const std::string& name, PathAnswer answer) override;
    void chooseFolder(QWidget* window, PathAnswer answer) override;
    void chooseUploadSources(QWidget* window, PathsAnswer answer) override;
    std::string desktopPath() override;
};
