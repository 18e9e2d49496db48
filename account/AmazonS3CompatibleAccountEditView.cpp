#include "account/AmazonS3CompatibleAccountEditView.h"

#include <QLabel>

#include "account/AccountFormControls.h"
#include "account/AccountTexts.h"
#include "account/S3AccountFormFields.h"

using accountform::field;
using accountform::named;

std::unique_ptr<AmazonS3CompatibleAccountEditView> AmazonS3CompatibleAccountEditView::makeNew(
    AccountEditViewAccessor* accessor)
{
    return makeNewForm<AmazonS3CompatibleAccountEditView, AmazonS3CompatibleAccount>(NIB_NAME, accessor);
}

std::unique_ptr<AmazonS3CompatibleAccountEditView> AmazonS3CompatibleAccountEditView::makeEdit(
    const Account& account, AccountEditViewAccessor* accessor)
{
    return makeEditForm<AmazonS3CompatibleAccountEditView, AmazonS3CompatibleAccount>(NIB_NAME, account, accessor);
}

AmazonS3CompatibleAccountEditView::AmazonS3CompatibleAccountEditView()
    : descriptionLabel(named(new QLabel(this), "descriptionLabel"))
    , nameTextField(field(this, "nameTextField"))
    , endPointTextField(field(this, "endPointTextField"))
    , accessKeyIDTextField(field(this, "accessKeyIDTextField"))
    , secretAccessKeyTextField(field(this, "secretAccessKeyTextField", true))
    , signVersionLabel(named(new QLabel(this), "signVersionLabel"))
    , signVersionSegmentedControl(named(new SegmentedControl(this, {"4", "2"}), "signVersionSegmentedControl"))
    , initialPathTextField(field(this, "initialPathTextField"))
    , passCodeButton(named(new QPushButton(this), "passCodeButton"))
    , okButton(named(new QPushButton(this), "okButton"))
{
    accountform::layOut(this,
        {descriptionLabel, nameTextField, endPointTextField, accessKeyIDTextField, secretAccessKeyTextField,
            signVersionLabel, signVersionSegmentedControl, initialPathTextField},
        passCodeButton, okButton);

    for (QLineEdit* watched : {nameTextField, endPointTextField, accessKeyIDTextField, secretAccessKeyTextField})
        watch(watched);
    setUpButtons(passCodeButton, okButton);
    m_groups.connection = {endPointTextField, accessKeyIDTextField, secretAccessKeyTextField};
    m_groups.options = {nameTextField, passCodeButton};
    m_groups.required = {endPointTextField, accessKeyIDTextField, secretAccessKeyTextField};

    updateTexts();
    updateControls();
}

void AmazonS3CompatibleAccountEditView::updateTexts()
{
    descriptionLabel->setText(accountText(StringID::amazonS3CompatibleAccountName));
    accountform::setS3FieldTexts(*this);
    endPointTextField->setPlaceholderText(accountText(StringID::accountEditEndPointTitle));
    signVersionLabel->setText(accountText(StringID::accountEditSignVersionTitle));
}

void AmazonS3CompatibleAccountEditView::becomeFirstResponder()
{
    endPointTextField->setFocus();
}

void AmazonS3CompatibleAccountEditView::showAccount(const AmazonS3CompatibleAccount& account)
{
    accountform::showS3Fields(*this, account);
    endPointTextField->setText(QString::fromStdString(account.endPoint()));
    signVersionSegmentedControl->setSelectedSegment(m_account->signVersion() == 2 ? 1 : 0);
    updateControls();
}

std::shared_ptr<AccountBase> AmazonS3CompatibleAccountEditView::makeAccount()
{
    accountform::writeS3Fields(*this, *m_account);
    m_account->setEndPoint(endPointTextField->text().toStdString());
    m_account->setSignVersion(signVersionSegmentedControl->selectedSegment() == 1 ? 2 : 4);
    return m_account;
}

bool AmazonS3CompatibleAccountEditView::acceptsCommit(const AccountBase&)
{
    const std::string& endPoint = m_account->endPoint();
    if (endPoint.starts_with("http://") || endPoint.starts_with("https://"))
        return true;
    accessor().showAlert(StringID::errorMessageRequiresEndpointScheme);
    endPointTextField->setFocus();
    return false;
}
