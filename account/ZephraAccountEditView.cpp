#include "account/ZephraAccountEditView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "account/AccountFormControls.h"
#include "account/AccountTexts.h"
#include "lib/UT.h"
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
    auto* layout = new QVBoxLayout(this);
    for (QWidget* widget : std::initializer_list<QWidget*>{descriptionLabel, nameTextField, accessKeyIDTextField,
             secretAccessKeyTextField, initialPathTextField, createAccountHyperlinkLabel})
        layout->addWidget(widget);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(passCodeButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    layout->addLayout(buttons);
    layout->addStretch();

    for (QLineEdit* watched : {nameTextField, accessKeyIDTextField, secretAccessKeyTextField})
        watch(watched);
    connect(passCodeButton, &QPushButton::clicked, this, [this] { passCodeButtonClicked(); });
    connect(okButton, &QPushButton::clicked, this, [this] { okButtonClicked(); });
    m_groups.connection = {accessKeyIDTextField, secretAccessKeyTextField};
    m_groups.options = {nameTextField, passCodeButton};
    m_groups.okButton = okButton;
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
    std::uint16_t salt = 0;
    const auto secret = UT::decode(account.encodedSecretAccessKey(), salt);
    secretAccessKeyTextField->setText(QString::fromStdString(secret.value_or("")));
    initialPathTextField->setText(QString::fromStdString(m_account->initialPath()));
    updateControls();
}

std::shared_ptr<AccountBase> ZephraAccountEditView::makeAccount()
{
    m_account->setAccountName(nameTextField->text().toStdString());
    m_account->setAccessKeyID(accessKeyIDTextField->text().toStdString());
    m_account->setEncodedSecretAccessKey(UT::encode(secretAccessKeyTextField->text().toStdString()));
    m_account->setInitialPath(initialPathTextField->text().toStdString());
    return m_account;
}
