/*
 * Gives each creator its name and image and makes the empty form for a new account of its kind.
 * The four S3-style kinds use their form's makeNew, which also creates a working account with a
 * fresh id; Dropbox and Google Drive use make, which loads their form with no account at all. A
 * form that cannot be loaded stops the program rather than returning null.
 */
#include "account/AccountCreators.h"

#include "account/AmazonS3AccountEditView.h"
#include "account/AmazonS3CompatibleAccountEditView.h"
#include "account/VellumcrateAccountEditView.h"
#include "account/ZephraAccountEditView.h"

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"

std::string AccountCreatorBase::typeName() const
{
    // Looked up at every call, so a change of interface language shows the next time the list
    // asks.
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), m_typeNameID);
}

QIcon AccountCreatorBase::image() const
{
    return ImageManager::shared().image(m_imageID);
}

std::unique_ptr<AccountEditView> VellumcrateAccountCreator::makeEditView(AccountEditViewAccessor* accessor) const
{
    return VellumcrateAccountEditView::makeNew(accessor);
}

std::unique_ptr<AccountEditView> ZephraAccountCreator::makeEditView(AccountEditViewAccessor* accessor) const
{
    return ZephraAccountEditView::makeNew(accessor);
}

std::unique_ptr<AccountEditView> AmazonS3AccountCreator::makeEditView(AccountEditViewAccessor* accessor) const
{
    return AmazonS3AccountEditView::makeNew(accessor);
}

std::unique_ptr<AccountEditView> AmazonS3CompatibleAccountCreator::makeEditView(AccountEditViewAccessor* accessor) const
{
    return AmazonS3CompatibleAccountEditView::makeNew(accessor);
}

std::unique_ptr<AccountEditView> DropboxAccountCreator::makeEditView(AccountEditViewAccessor* accessor) const
{
    // This form edits no account, so no working account is created for it.
    return DropboxAccountEditView::make(accessor);
}

std::unique_ptr<AccountEditView> GoogleDriveAccountCreator::makeEditView(AccountEditViewAccessor* accessor) const
{
    return GoogleDriveAccountEditView::make(accessor);
}
