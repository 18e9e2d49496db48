// An account on Vellumcrate, the maker's own storage service, reached with a user ID
// and a password. Saved records of this kind are loaded and written back, but the
// application neither lists nor connects such accounts. Main thread only.
#pragma once

#include "account/AccountBase.h"

class VellumcrateAccount final : public AccountBase {
public:
    static constexpr const char* ACCOUNT_TYPE = "vellumcrate";
    static constexpr const char* CONFIG_USER_ID = "userid";
    static constexpr const char* CONFIG_ENCODED_PASSWORD = "password";
    static constexpr const char* CONFIG_AUTO_LOGIN = "autologin";

    static bool isConfig(const AccountConfig& config) { return hasType(config, ACCOUNT_TYPE); }

    explicit VellumcrateAccount(std::string id) : AccountBase(std::move(id)) {}
    explicit VellumcrateAccount(const AccountConfig& config) : AccountBase(config) { readConfig(config); }

    const char* accountType() const override { return ACCOUNT_TYPE; }
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override;
    AccountConfig config() const override;

    const std::string& userID() const { return m_userID; }
    void setUserID(std::string userID) { m_userID = std::move(userID); }
    // UT.encode of the password without a salt.
    const std::string& encodedPassword() const { return m_encodedPassword; }
    void setEncodedPassword(std::string encoded) { m_encodedPassword = std::move(encoded); }
    bool autoLogin() const { return m_autoLogin; }
    void setAutoLogin(bool autoLogin) { m_autoLogin = autoLogin; }

protected:
    void readConfig(const AccountConfig& config) override;
    std::string fallbackName() const override { return m_userID; }
    StringID typeNameID() const override { return StringID::vellumcrateAccountName; }
    ImageID imageID() const override { return ImageID::vellumcrate; }

private:
    std::string m_userID;
    std::string m_encodedPassword;
    bool m_autoLogin = true;
};
