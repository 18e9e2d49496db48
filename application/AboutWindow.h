// The about window: the application's name, its version with build number, and the
// bundle's copyright line.
//
// Ownership: made by the "AboutWindow" factory of the Window registry. The shell keeps
// it for the whole run, so closing it only hides it; whoever made it deletes it.
// Threads: main thread only.
#pragma once

#include "lib/view/WindowBase.h"
#include "preferences/ApplicationAboutWindow.h"

class QLabel;

class AboutWindow : public WindowBase, public ApplicationAboutWindow {
    Q_OBJECT
public:
    static constexpr const char* WINDOW_NAME = "AboutWindow";
    // The key of the copyright line in the bundle's information file.
    static constexpr const char* COPYRIGHT_KEY = "NSHumanReadableCopyright";

    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;

    // Adds the factory of WINDOW_NAME to the Window registry.
    static void registerWindow();

    // The name and version in the interface language, the copyright from the bundle.
    void updateTexts() override;

    QLabel* applicationNameLabel = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* copyrightLabel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};
