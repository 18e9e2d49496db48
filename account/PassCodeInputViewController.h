// The sheet that asks for the pass code of a locked account. Its owner's check decides
// whether an entry opens it; the sheet itself knows nothing of accounts.
//
// Made with new and presented as a sheet by its owner; it deletes itself once it
// closes. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lib/view/ViewControllerBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

class PassCodeInputViewController : public ViewControllerBase {
    Q_OBJECT
public:
    // Given the entry after OK, or none after Cancel: whether the sheet may close.
    using Completion = std::function<bool(std::optional<std::string>)>;
    // Runs once, after the sheet closed: true after an accepted entry, false after Cancel.
    using CloseHandler = std::function<void(bool)>;

    PassCodeInputViewController(Completion completion, CloseHandler closeHandler);

    QLabel* titleLabel;
    QLabel* passCodeLabel;
    QLineEdit* passCodeText;
    QPushButton* okButton;
    QPushButton* cancelButton;

protected:
    // Closing the window asks like Cancel and stays open when refused.
    void closeEvent(QCloseEvent* event) override;

private:
    void okButtonClicked();
    void cancelButtonClicked();
    void closeSheet(bool accepted);

    Completion m_completion;
    CloseHandler m_closeHandler;
};
