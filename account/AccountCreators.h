// The account kinds offered for a new account, each as a creator: its name and image
// for the new-account list. Dropbox and Google Drive have a creator and no account.
// Creators have no fields; main thread only.
#pragma once

#include "account/Account.h"
#include "lib/ImageManager.h"
#include "lib/StringID.h"

// Holds the string and image IDs that typeName and image look up; each concrete creator fixes the
// pair in its constructor and adds only makeEditView.
class AccountCreatorBase : public AccountCreator {
public:
    std::string typeName() const override;
    QIcon image() const override;

protected:
    // Protected: only a concrete creator can choose the pair, so every creator in use has a
    // makeEditView.
    AccountCreatorBase(StringID typeNameID, ImageID imageID) : m_typeNameID(typeNameID), m_imageID(imageID) {}

private:
    StringID m_typeNameID;
    ImageID m_imageID;
};

// Each creator is final and takes no arguments, so the new-account list can build one of each by
// default construction.
class VellumcrateAccountCreator final : public AccountCreatorBase {
public:
    VellumcrateAccountCreator() : AccountCreatorBase(StringID::vellumcrateAccountName, ImageID::vellumcrate) {}
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override;
};

class ZephraAccountCreator final : public AccountCreatorBase {
public:
    ZephraAccountCreator() : AccountCreatorBase(StringID::zephraAccountName, ImageID::zephra) {}
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override;
};

class AmazonS3AccountCreator final : public AccountCreatorBase {
public:
    AmazonS3AccountCreator() : AccountCreatorBase(StringID::amazonS3AccountName, ImageID::amazons3) {}
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override;
};

class AmazonS3CompatibleAccountCreator final : public AccountCreatorBase {
public:
    AmazonS3CompatibleAccountCreator()
        : AccountCreatorBase(StringID::amazonS3CompatibleAccountName, ImageID::amazons3compatible)
    {
    }
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override;
};

// Listed like the others, but its makeEditView gives a form with no fields and no account to save.
class DropboxAccountCreator final : public AccountCreatorBase {
public:
    DropboxAccountCreator() : AccountCreatorBase(StringID::dropboxAccountName, ImageID::dropbox) {}
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override;
};

class GoogleDriveAccountCreator final : public AccountCreatorBase {
public:
    GoogleDriveAccountCreator() : AccountCreatorBase(StringID::googleDriveAccountName, ImageID::googledrive) {}
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override;
};
