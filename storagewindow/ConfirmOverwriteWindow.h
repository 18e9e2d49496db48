// The window that asks whether a copy may replace an item of the same name: Abort or
// Overwrite, and a check box that stops further questions for the rest of that copy.
// It answers exactly once: from the button clicked, else as abort when it closes any
// other way (its close button, Ctrl+W, its opener's close).
//
// Made through the Window registry ("ConfirmOverwriteWindow") as a top-level window,
// neither modal nor a sheet; it deletes itself when it closes, so its opener keeps a
// QPointer. Main thread only.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "lib/view/WindowBase.h"
#include "storage/StorageCopyRequestDelegate.h"
#include "storagewindow/ConfirmOverwriteWindowDelegate.h"

class QCheckBox;
class QLabel;
class QPushButton;

class ConfirmOverwriteWindow : public WindowBase {
    Q_OBJECT
public:
    static constexpr const char* WINDOW_NAME = "ConfirmOverwriteWindow";
    using Confirmed = StorageCopyRequestDelegate::Answer;

    // Puts the window's factory into the Window registry; the registry is filled
    // whenever this unit is linked in, so calling it is optional.
    static void registerWindow();

    explicit ConfirmOverwriteWindow(QWidget* parent = nullptr);
    ~ConfirmOverwriteWindow() override;

    // Prepares the window for one question; the delegate is held weakly.
    void setUp(std::weak_ptr<ConfirmOverwriteWindowDelegate> delegate, const QString& itemName, Confirmed confirmed);

    QLabel* messageLabel() const { return m_messageLabel; }
    QCheckBox* doNotConfirmCheckButton() const { return m_doNotConfirmCheckButton; }
    QPushButton* bothButton() const { return m_bothButton; }
    QPushButton* abortButton() const { return m_abortButton; }
    QPushButton* overwriteButton() const { return m_overwriteButton; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buttonClicked(OverwriteConfirmResult result);
    void answer(OverwriteConfirmResult result);
    bool doNotConfirm() const;

    QLabel* m_messageLabel;
    QCheckBox* m_doNotConfirmCheckButton;
    QPushButton* m_bothButton;
    QPushButton* m_abortButton;
    QPushButton* m_overwriteButton;
    std::weak_ptr<ConfirmOverwriteWindowDelegate> m_delegate;
    QString m_itemName;
    Confirmed m_confirmed;
    std::optional<OverwriteConfirmResult> m_result;
    bool m_answered = false;
    bool m_closed = false;
};
