// The feedback window: the user's name and a message, sent to the service as one
// text "name:message". A failed send keeps both texts in the user defaults when the
// window closes, so the next window starts with them; any other close removes them.
//
// Ownership: made by the "FeedbackWindow" factory of the Window registry; the account
// window opens it through AccountWindowFeedbackWindow and keeps a QPointer, which its
// close handler clears. Like every window it deletes itself once closed. A send still
// running then completes into nothing. Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "accountwindow/AccountWindowFeedbackWindow.h"
#include "lib/view/WindowBase.h"
#include "storage/StorageError.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class VellumcrateSendFeedbackRequest;

class FeedbackWindow : public WindowBase, public AccountWindowFeedbackWindow {
    Q_OBJECT
public:
    static constexpr const char* WINDOW_NAME = "FeedbackWindow";

    explicit FeedbackWindow(QWidget* parent = nullptr);
    ~FeedbackWindow() override;

    // Adds the factory of WINDOW_NAME to the Window registry.
    static void registerWindow();

    // AccountWindowFeedbackWindow: restores the texts kept from a failed send and
    // places the window left of `parentWindow`.
    void setUp(QWidget* parentWindow, std::function<void()> closeHandler) override;
    void updateTexts() override;

    // Fields and Send follow the texts and whether a send runs.
    virtual void updateControls();
    bool isSending() const { return m_sendFeedbackRequest != nullptr; }

    QLabel* descriptionLabel = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* nameText = nullptr;
    QLabel* messageLabel = nullptr;
    // Return is a line break here; Tab moves on.
    QPlainTextEdit* messageText = nullptr;
    QPushButton* sendButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QProgressBar* progressIndicator = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Every close, whatever its cause: the close handler, then the user defaults.
    virtual void windowWillClose();

private:
    void sendButtonClicked();
    void send();
    void sendDidFinish(const std::optional<StorageError>& error);
    void cancelButtonClicked();

    std::function<void()> m_closeHandler;
    std::shared_ptr<VellumcrateSendFeedbackRequest> m_sendFeedbackRequest;
    bool m_failed = false;
    bool m_closed = false;
};
