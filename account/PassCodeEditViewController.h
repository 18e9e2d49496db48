// The sheet that asks for a new pass code twice, or removes the pass code. It knows
// nothing of accounts: its completion gets the plain text the user chose.
//
// Made with new and handed to AccountEditViewAccessor::presentSheet; it deletes itself
// once it closes. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "lib/view/ViewControllerBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

class PassCodeEditViewController : public ViewControllerBase {
    Q_OBJECT
public:
    // Runs exactly once: the new code after OK, "" after "no pass code", none after
    // Cancel (or when the sheet is closed otherwise).
    using Completion = std::function<void(std::optional<std::string>)>;

    explicit PassCodeEditViewController(Completion completion);

    QLabel* titleLabel;
    QLabel* passCodeLabel0;
    QLabel* passCodeLabel1;
    QLineEdit* passCodeText0;
    QLineEdit* passCodeText1;
    QPushButton* noUsePassCodeButton;
    QPushButton* okButton;
    QPushButton* cancelButton;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateOKButton();
    void okButtonClicked();
    // Hands the answer over, then dismisses the sheet.
    void finish(std::optional<std::string> passCode);

    Completion m_completion;
};
