// The preferences window: a PreferencesWindowViewController as its content.
//
// Ownership: made by the "PreferencesWindow" factory of the Window registry; the shell
// keeps it for the whole run, so closing it (frame or Ctrl+W) only hides it and the next
// showing finds the controls as the user left them. Main thread only.
#pragma once

#include <QPointer>

#include "lib/view/WindowBase.h"
#include "preferences/ApplicationPreferencesWindow.h"
#include "preferences/PreferencesServices.h"
#include "preferences/PreferencesWindowViewController.h"

class PreferencesWindow : public WindowBase, public ApplicationPreferencesWindow {
    Q_OBJECT
public:
    static constexpr const char* WINDOW_NAME = "PreferencesWindow";

    // Puts the window's factory, with the shell's services, into the Window registry.
    static void registerWindow(PreferencesServices services);

    explicit PreferencesWindow(PreferencesServices services = {}, QWidget* parent = nullptr);

    void setApplication(PreferencesApplication* application) override;
    void updateTexts() override;

    PreferencesWindowViewController* viewController() const { return m_viewController; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<PreferencesWindowViewController> m_viewController;
};
