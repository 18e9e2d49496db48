// The record keys of each kind beyond the common ones, and each kind's form.
#include "account/AmazonS3AccountEditView.h"
#include "account/AmazonS3CompatibleAccountEditView.h"
#include "account/VellumcrateAccountEditView.h"
#include "account/ZephraAccountEditView.h"

AccountConfig AmazonS3Account::config() const
{
    auto config = S3AccountBase::config();
    config[CONFIG_ENDPOINT_KEY] = m_endPoint;
    return config;
}

void AmazonS3Account::readConfig(const AccountConfig& config)
{
    S3AccountBase::readConfig(config);
    m_endPoint = value(config, CONFIG_ENDPOINT_KEY);
}

AccountConfig AmazonS3CompatibleAccount::config() const
{
    auto config = S3AccountBase::config();
    config[CONFIG_ENDPOINT_KEY] = m_endPoint;
    config[CONFIG_SIGNVERSION_KEY] = std::to_string(m_signVersion);
    return config;
}

void AmazonS3CompatibleAccount::readConfig(const AccountConfig& config)
{
    S3AccountBase::readConfig(config);
    m_endPoint = value(config, CONFIG_ENDPOINT_KEY);
    // Exactly "2"; "2.0", " 2" and an absent key all mean 4.
    m_signVersion = value(config, CONFIG_SIGNVERSION_KEY) == "2" ? 2 : 4;
}

AccountConfig VellumcrateAccount::config() const
{
    auto config = AccountBase::config();
    config[CONFIG_USER_ID] = m_userID;
    config[CONFIG_ENCODED_PASSWORD] = m_encodedPassword;
    config[CONFIG_AUTO_LOGIN] = m_autoLogin ? "true" : "";
    return config;
}

void VellumcrateAccount::readConfig(const AccountConfig& config)
{
    AccountBase::readConfig(config);
    m_userID = value(config, CONFIG_USER_ID);
    m_encodedPassword = value(config, CONFIG_ENCODED_PASSWORD);
    // On when absent or exactly "true"; "TRUE", "false" and "" are off.
    m_autoLogin = value(config, CONFIG_AUTO_LOGIN, "true") == "true";
}

std::unique_ptr<AccountEditView> ZephraAccount::makeEditView(AccountEditViewAccessor* accessor) const
{
    return ZephraAccountEditView::makeEdit(*this, accessor);
}

std::unique_ptr<AccountEditView> AmazonS3Account::makeEditView(AccountEditViewAccessor* accessor) const
{
    return AmazonS3AccountEditView::makeEdit(*this, accessor);
}

std::unique_ptr<AccountEditView> AmazonS3CompatibleAccount::makeEditView(AccountEditViewAccessor* accessor) const
{
    return AmazonS3CompatibleAccountEditView::makeEdit(*this, accessor);
}

std::unique_ptr<AccountEditView> VellumcrateAccount::makeEditView(AccountEditViewAccessor* accessor) const
{
    return VellumcrateAccountEditView::makeEdit(*this, accessor);
}
