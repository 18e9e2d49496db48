#include "account/VellumcrateAccountEditView.h"

#include <QCheckBox>
#include <QLabel>

#include "account/AccountFormControls.h"
#include "account/AccountTexts.h"
#include "lib/view/HyperlinkLabel.h"

using accountform::field;
using accountform::named;

std::unique_ptr<VellumcrateAccountEditView> VellumcrateAccountEditView::makeNew(AccountEditViewAccessor* accessor)
{
    return makeNewForm<VellumcrateAccountEditView, VellumcrateAccount>(NIB_NAME, accessor);
}

std::unique_ptr<VellumcrateAccountEditView> VellumcrateAccountEditView::makeEdit(const Account& account,
    AccountEditViewAccessor* accessor)
{
    return makeEditForm<VellumcrateAccountEditView, VellumcrateAccount>(NIB_NAME, account, accessor);
}

VellumcrateAccountEditView::VellumcrateAccountEditView()
    : descriptionLabel(named(new QLabel(this), "descriptionLabel"))
    , nameTextField(field(this, "nameTextField"))
    , userIDTextField(field(this, "userIDTextField"))
    , passwordTextField(field(this, "passwordTextField", true))
    , initialPathTextField(field(this, "initialPathTextField"))
    , autoLoginButton(named(new QCheckBox(this), "autoLoginButton"))
    , passCodeButton(named(new QPushButton(this), "passCodeButton"))
    , okButton(named(new QPushButton(this), "okButton"))
    , createAccountHyperlinkLabel(named(new HyperlinkLabel(this), "createAccountHyperlinkLabel"))
{
    accountform::layOut(this,
        {descriptionLabel, nameTextField, userIDTextField, passwordTextField, initialPathTextField, autoLoginButton,
            createAccountHyperlinkLabel},
        passCodeButton, okButton);
    autoLoginButton->setChecked(true);

    for (QLineEdit* watched : {nameTextField, userIDTextField, passwordTextField})
        watch(watched);
    setUpButtons(passCodeButton, okButton);
    m_groups.connection = {userIDTextField, passwordTextField};
    m_groups.options = {nameTextField, autoLoginButton, passCodeButton};
    m_groups.required = {userIDTextField, passwordTextField};

    updateTexts();
    updateControls();
}

void VellumcrateAccountEditView::updateTexts()
{
    descriptionLabel->setText(accountText(StringID::vellumcrateAccountName));
    nameTextField->setPlaceholderText(accountText(StringID::accountEditNicknameTitle));
    userIDTextField->setPlaceholderText(accountText(StringID::accountEditIDTitle));
    passwordTextField->setPlaceholderText(accountText(StringID::accountEditPasswordTitle));
    initialPathTextField->setPlaceholderText(accountText(StringID::accountEditInitialPathTitle));
    autoLoginButton->setText(accountText(StringID::accountEditAutoLoginButtonTitle));
    autoLoginButton->adjustSize();
    passCodeButton->setText(accountText(StringID::accountEditPassCodeButtonTitle));
    passCodeButton->adjustSize();
    okButton->setText(accountText(StringID::saveButtonTitle));
    createAccountHyperlinkLabel->setText(accountText(StringID::accountEditCreateZephraAccountLinkTitle));
    createAccountHyperlinkLabel->clickedHandler = [this] {
        accessor().openSignUpPage(ZephraAccountType::vellumcrate);
    };
}

void VellumcrateAccountEditView::becomeFirstResponder()
{
    userIDTextField->setFocus();
}

void VellumcrateAccountEditView::showAccount(const VellumcrateAccount& account)
{
    nameTextField->setText(QString::fromStdString(account.accountName()));
    userIDTextField->setText(QString::fromStdString(account.userID()));
    passwordTextField->setText(accountform::decodedSecret(account.encodedPassword()));
    autoLoginButton->setChecked(account.autoLogin());
    initialPathTextField->setText(QString::fromStdString(m_account->initialPath()));
    updateControls();
}

std::shared_ptr<AccountBase> VellumcrateAccountEditView::makeAccount()
{
    m_account->setAccountName(nameTextField->text().toStdString());
    m_account->setUserID(userIDTextField->text().toStdString());
    m_account->setEncodedPassword(accountform::encodedSecret(passwordTextField));
    m_account->setAutoLogin(autoLoginButton->isChecked());
    m_account->setInitialPath(initialPathTextField->text().toStdString());
    return m_account;
}
