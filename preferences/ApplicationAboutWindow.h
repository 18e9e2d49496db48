// What the application shell needs of the about window, which is built apart and
// registered as "AboutWindow" (lib/view/Window.h). The shell keeps the window for the
// whole run, so its close only hides it. Main thread only.
#pragma once

class ApplicationAboutWindow {
public:
    virtual ~ApplicationAboutWindow() = default;

    virtual void updateTexts() = 0;
};
