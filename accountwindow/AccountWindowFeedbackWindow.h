// What the account window needs of the feedback window, which the application shell
// builds and registers as "FeedbackWindow" (Window.h). The window deletes itself when
// it closes. Main thread only.
#pragma once

#include <functional>

class QWidget;

class AccountWindowFeedbackWindow {
public:
    virtual ~AccountWindowFeedbackWindow() = default;

    // Restores the unsent name and message, places the window over `parent` and keeps
    // the handler, which runs once when the window closes.
    virtual void setUp(QWidget* parent, std::function<void()> closeHandler) = 0;
    virtual void updateTexts() = 0;
};
