// The form of a Vellumcrate account: nickname, user ID, password, initial folder,
// automatic login and pass code, and a link to the service's sign-up page. Main
// thread only.
#pragma once

#include "account/AccountEditView.h"
#include "account/VellumcrateAccount.h"

class HyperlinkLabel;
class QCheckBox;
class QLabel;

class VellumcrateAccountEditView final : public AccountEditView {
public:
    static constexpr const char* NIB_NAME = "VellumcrateAccountEditView";

    static std::unique_ptr<VellumcrateAccountEditView> makeNew(AccountEditViewAccessor* accessor);
    static std::unique_ptr<VellumcrateAccountEditView> makeEdit(const Account& account,
        AccountEditViewAccessor* accessor);

    VellumcrateAccountEditView();

    void updateTexts() override;
    void becomeFirstResponder() override;

    const std::shared_ptr<VellumcrateAccount>& account() const { return m_account; }

    QLabel* descriptionLabel;
    QLineEdit* nameTextField;
    QLineEdit* userIDTextField;
    QLineEdit* passwordTextField;
    QLineEdit* initialPathTextField;
    // On for a new account.
    QCheckBox* autoLoginButton;
    QPushButton* passCodeButton;
    QPushButton* okButton;
    HyperlinkLabel* createAccountHyperlinkLabel;

protected:
    std::shared_ptr<AccountBase> makeAccount() override;

private:
    friend class AccountEditView;

    void showAccount(const VellumcrateAccount& account);

    std::shared_ptr<VellumcrateAccount> m_account;
};
