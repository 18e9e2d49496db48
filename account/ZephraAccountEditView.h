// The form of a Zephra account: nickname, access key ID, secret access key, initial
// folder and pass code, and a link to the service's sign-up page. Main thread only.
#pragma once

#include "account/AccountEditView.h"
#include "account/ZephraAccount.h"

class HyperlinkLabel;
class QLabel;

class ZephraAccountEditView final : public AccountEditView {
public:
    static constexpr const char* NIB_NAME = "ZephraAccountEditView";

    static std::unique_ptr<ZephraAccountEditView> makeNew(AccountEditViewAccessor* accessor);
    static std::unique_ptr<ZephraAccountEditView> makeEdit(const Account& account, AccountEditViewAccessor* accessor);

    ZephraAccountEditView();

    void updateTexts() override;
    void becomeFirstResponder() override;

    const std::shared_ptr<ZephraAccount>& account() const { return m_account; }

    QLabel* descriptionLabel;
    QLineEdit* nameTextField;
    QLineEdit* accessKeyIDTextField;
    QLineEdit* secretAccessKeyTextField;
    QLineEdit* initialPathTextField;
    QPushButton* passCodeButton;
    QPushButton* okButton;
    HyperlinkLabel* createAccountHyperlinkLabel;

protected:
    std::shared_ptr<AccountBase> makeAccount() override;

private:
    friend class AccountEditView;

    void showAccount(const ZephraAccount& account);

    std::shared_ptr<ZephraAccount> m_account;
};
