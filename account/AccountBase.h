// What every account kind shares: the identifier, nickname, initial folder and stored
// pass-code text, the common record keys, and how a record is read and written.
//
// A kind adds its own fields by overriding readConfig and config, each calling its
// base first. Owned by the shell (std::shared_ptr) or by an edit form (its copy);
// main thread only.
#pragma once

#include <string>

#include "account/Account.h"
#include "lib/ImageManager.h"
#include "lib/StringID.h"

class AccountBase : public Account {
public:
    // A fresh identifier: an upper-case UUID without braces.
    static std::string makeID();
    // The text under `key`, or `fallback` when the record lacks it.
    static std::string value(const AccountConfig& config, const char* key, const std::string& fallback = {});
    // The record has "accounttype" and it is exactly `accountType` (case counts).
    static bool hasType(const AccountConfig& config, const char* accountType);

    std::string id() const override { return m_id; }
    std::string typeName() const override;
    std::string displayName() const override;
    QIcon image() const override;
    std::string initialPath() const override { return m_initialPath; }
    std::optional<std::string> encodedPassCode() const override { return m_encodedPassCode; }
    // A copy of another kind changes nothing.
    void applyConfig(const Account& account) override;
    AccountConfig config() const override;
    void activate() override {}
    void deactivate() override {}
    void configDidUpdate() override {}
    void removeData() override {}
    // Until the kind can connect, the completion gets networkError on the main queue.
    void connect(bool forInternal, ConnectCompletion completion) override;
    void close(const std::shared_ptr<StorageItem>&) override {}

    // The "accounttype" value of this kind.
    virtual const char* accountType() const = 0;

    const std::string& accountName() const { return m_accountName; }
    void setAccountName(std::string accountName) { m_accountName = std::move(accountName); }
    void setInitialPath(std::string initialPath) { m_initialPath = std::move(initialPath); }
    void setEncodedPassCode(std::string encodedPassCode) { m_encodedPassCode = std::move(encodedPassCode); }

protected:
    // A new account: no pass code, with a fresh salt.
    explicit AccountBase(std::string id);
    // An account from a record: the identifier only (a fresh one when the record has
    // none); the concrete kind then calls readConfig.
    explicit AccountBase(const AccountConfig& config);

    // Takes every key but "accountid" and "accounttype"; an absent key gives its default.
    virtual void readConfig(const AccountConfig& config);
    // The display name when the nickname is empty.
    virtual std::string fallbackName() const = 0;
    virtual StringID typeNameID() const = 0;
    virtual ImageID imageID() const = 0;

    std::string m_id;
    std::string m_accountName;
    std::string m_initialPath;
    std::string m_encodedPassCode;
};

// The three kinds that reach S3 storage with an access key ID and a secret access key.
// They differ in connecting only by the service's kind, endpoint and signature version.
class S3AccountBase : public AccountBase {
public:
    static constexpr const char* CONFIG_ACCESSKEYID_KEY = "accesskeyid";
    static constexpr const char* CONFIG_ENCODED_SECRETACCESSKEY_KEY = "secretaccesskey";

    AccountConfig config() const override;
    // A new client and root at every call, whatever `forInternal` says; the account keeps
    // neither. A secret that no longer decodes is sent as the empty text, so the service
    // refuses it. The completion gets the root once its buckets are listed, or the
    // listing's error and no root.
    void connect(bool forInternal, ConnectCompletion completion) override;

    const std::string& accessKeyID() const { return m_accessKeyID; }
    void setAccessKeyID(std::string accessKeyID) { m_accessKeyID = std::move(accessKeyID); }
    // UT.encode of the secret without a salt; decoded only to connect or to show in a form.
    const std::string& encodedSecretAccessKey() const { return m_encodedSecretAccessKey; }
    void setEncodedSecretAccessKey(std::string encoded) { m_encodedSecretAccessKey = std::move(encoded); }

protected:
    using AccountBase::AccountBase;

    void readConfig(const AccountConfig& config) override;
    std::string fallbackName() const override { return m_accessKeyID; }
    // Any service but Amazon S3 itself: one region, "us-east-1", and no region per bucket.
    virtual bool isCompatibleService() const { return true; }
    // The endpoint URL the client is made for, scheme included.
    virtual std::string serviceEndPoint() const = 0;
    virtual bool signsWithVersion2() const { return false; }

    std::string m_accessKeyID;
    std::string m_encodedSecretAccessKey;
};
