// What the application shell needs of the preferences window, which is built apart and
// registered as "PreferencesWindow" (lib/view/Window.h). The shell keeps the window for
// the whole run, so its close only hides it. Main thread only.
#pragma once

class PreferencesApplication;

class ApplicationPreferencesWindow {
public:
    virtual ~ApplicationPreferencesWindow() = default;

    // The shell, which outlives the window.
    virtual void setApplication(PreferencesApplication* application) = 0;
    virtual void updateTexts() = 0;
};
