#include "account/ZephraAccountEditView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "account/AccountFormControls.h"
#include "account/AccountTexts.h"
#include "lib/view/HyperlinkLabel.h"

using accountform::field;
using accountform::named;

std::unique_ptr<ZephraAccountEditView> ZephraAccountEditView::makeNew(AccountEditViewAccessor* accessor)
{
    return makeNewForm<ZephraAccountEditView, ZephraAccount>(NIB_NAME, accessor);
}

std::unique_ptr<ZephraAccountEditView> ZephraAccountEditView::makeEdit(const Account& account,
    AccountEditViewAccessor* accessor)
{
    return makeEditForm<ZephraAccountEditView, ZephraAccount>(NIB_NAME, account, accessor);
}

ZephraAccountEditView::ZephraAccountEditView()
    : descriptionLabel(named(new QLabel(this), "descriptionLabel"))
    , nameTextField(field(this, "nameTextField"))
    , accessKeyIDTextField(field(this, "accessKeyIDTextField"))
    , secretAccessKeyTextField(field(this, "secretAccessKeyTextField", true))
    , initialPathTextField(field(this, "initialPathTextField"))
    , passCodeButton(named(new QPushButton(this), "passCodeButton"))
    , okButton(named(new QPushButton(this), "okButton"))
    , createAccountHyperlinkLabel(named(new HyperlinkLabel(this), "createAccountHyperlinkLabel"))
{
    accountform::layOut(this,
        {descriptionLabel, nameTextField, accessKeyIDTextField, secretAccessKeyTextField, initialPathTextField,
            createAccountHyperlinkLabel},
        passCodeButton, okButton);

    for (QLineEdit* watched : {nameTextField, accessKeyIDTextField, secretAccessKeyTextField})
        watch(watched);
    setUpButtons(passCodeButton, okButton);
    m_groups.connection = {accessKeyIDTextField, secretAccessKeyTextField};
    m_groups.options = {nameTextField, passCodeButton};
    m_groups.required = {accessKeyIDTextField, secretAccessKeyTextField};

    updateTexts();
    updateControls();
}

void ZephraAccountEditView::updateTexts()
{
    descriptionLabel->setText(accountText(StringID::zephraAccountName));
    nameTextField->setPlaceholderText(accountText(StringID::accountEditNicknameTitle));
    accessKeyIDTextField->setPlaceholderText(accountText(StringID::accountEditAccessKeyIDTitle));
    secretAccessKeyTextField->setPlaceholderText(accountText(StringID::accountEditSecretAccessKeyTitle));
    initialPathTextField->setPlaceholderText(accountText(StringID::accountEditInitialPathTitle));
    passCodeButton->setText(accountText(StringID::accountEditPassCodeButtonTitle));
    passCodeButton->adjustSize();
    okButton->setText(accountText(StringID::saveButtonTitle));
    createAccountHyperlinkLabel->setText(accountText(StringID::accountEditCreateZephraAccountLinkTitle));
    createAccountHyperlinkLabel->clickedHandler = [this] { accessor().openSignUpPage(ZephraAccountType::zephra); };
}

void ZephraAccountEditView::becomeFirstResponder()
{
    accessKeyIDTextField->setFocus();
}

void ZephraAccountEditView::showAccount(const ZephraAccount& account)
{
    nameTextField->setText(QString::fromStdString(account.accountName()));
    accessKeyIDTextField->setText(QString::fromStdString(account.accessKeyID()));
    secretAccessKeyTextField->setText(accountform::decodedSecret(account.encodedSecretAccessKey()));
    initialPathTextField->setText(QString::fromStdString(m_account->initialPath()));
    updateControls();
}

std::shared_ptr<AccountBase> ZephraAccountEditView::makeAccount()
{
    m_account->setAccountName(nameTextField->text().toStdString());
    m_account->setAccessKeyID(accessKeyIDTextField->text().toStdString());
    m_account->setEncodedSecretAccessKey(accountform::encodedSecret(secretAccessKeyTextField));
    m_account->setInitialPath(initialPathTextField->text().toStdString());
    return m_account;
}
