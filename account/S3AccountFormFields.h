// What the forms of the S3-style accounts (Amazon S3, S3-compatible, Zephra) do alike
// with the controls they all have: nickname, access key ID, secret access key,
// initial folder, pass-code button and OK. A form passes itself; the controls are
// its fields of those names. Main thread only.
#pragma once

#include <QLineEdit>
#include <QPushButton>

#include "account/AccountBase.h"
#include "account/AccountFormControls.h"
#include "account/AccountTexts.h"

namespace accountform {

// The shared controls' texts in the interface language.
template <class Form>
void setS3FieldTexts(Form& form)
{
    form.nameTextField->setPlaceholderText(accountText(StringID::accountEditNicknameTitle));
    form.accessKeyIDTextField->setPlaceholderText(accountText(StringID::accountEditAccessKeyIDTitle));
    form.secretAccessKeyTextField->setPlaceholderText(accountText(StringID::accountEditSecretAccessKeyTitle));
    form.initialPathTextField->setPlaceholderText(accountText(StringID::accountEditInitialPathTitle));
    form.passCodeButton->setText(accountText(StringID::accountEditPassCodeButtonTitle));
    form.passCodeButton->adjustSize();
    form.okButton->setText(accountText(StringID::saveButtonTitle));
}

// Fills the shared fields from `account`.
template <class Form>
void showS3Fields(Form& form, const S3AccountBase& account)
{
    form.nameTextField->setText(QString::fromStdString(account.accountName()));
    form.accessKeyIDTextField->setText(QString::fromStdString(account.accessKeyID()));
    form.secretAccessKeyTextField->setText(decodedSecret(account.encodedSecretAccessKey()));
    form.initialPathTextField->setText(QString::fromStdString(account.initialPath()));
}

// Writes the shared fields into `account`.
template <class Form>
void writeS3Fields(const Form& form, S3AccountBase& account)
{
    account.setAccountName(form.nameTextField->text().toStdString());
    account.setAccessKeyID(form.accessKeyIDTextField->text().toStdString());
    account.setEncodedSecretAccessKey(encodedSecret(form.secretAccessKeyTextField));
    account.setInitialPath(form.initialPathTextField->text().toStdString());
}

}  // namespace accountform
