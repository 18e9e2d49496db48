#include "account/ZephraAccountEditView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "account/AccountFormControls.h"
#include "account/AccountTexts.h"
#include "account/S3AccountFormFields.h"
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
    accountform::setS3FieldTexts(*this);
    createAccountHyperlinkLabel->setText(accountText(StringID::accountEditCreateZephraAccountLinkTitle));
    createAccountHyperlinkLabel->clickedHandler = [this] { accessor().openSignUpPage(ZephraAccountType::zephra); };
}

void ZephraAccountEditView::becomeFirstResponder()
{
    accessKeyIDTextField->setFocus();
}

void ZephraAccountEditView::showAccount(const ZephraAccount& account)
{
    accountform::showS3Fields(*this, account);
    updateControls();
}

std::shared_ptr<AccountBase> ZephraAccountEditView::makeAccount()
{
    accountform::writeS3Fields(*this, *m_account);
    return m_account;
}
