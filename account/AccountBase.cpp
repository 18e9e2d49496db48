/*
 * Reads and writes the fields every account kind shares, and connects the S3 kinds. An account
 * from a record first gets only its id from the constructor; the concrete kind then calls
 * readConfig, and applyConfig later reuses readConfig with the record of an edited copy. config
 * writes the shared keys, and S3AccountBase adds its two credential keys on top. Connecting an S3
 * kind builds a fresh root item and answers once its bucket list comes back.
 */
#include "account/AccountBase.h"

#include <QUuid>

#include "account/AccountPassCode.h"
#include "lib/Constants.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/UT.h"
#include "platform/Dispatch.h"
#include "s3storage/AmazonS3StorageRootItem.h"

std::string AccountBase::makeID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::string AccountBase::value(const AccountConfig& config, const char* key, const std::string& fallback)
{
    const auto found = config.find(key);
    return found == config.end() ? fallback : found->second;
}

bool AccountBase::hasType(const AccountConfig& config, const char* accountType)
{
    const auto found = config.find(ACCOUNT_KEY_TYPE);
    return found != config.end() && found->second == accountType;
}

AccountBase::AccountBase(std::string id) : m_id(std::move(id))
{
    // The pass code starts as the encoding of the empty pass code for this id, so a new account is
    // saved with a value tied to its own id rather than an empty text.
    m_encodedPassCode = AccountPassCode::encode("", m_id);
}

AccountBase::AccountBase(const AccountConfig& config)
{
    const auto found = config.find(ACCOUNT_KEY_ID);
    // Only the id is read here; name, initial path and pass code stay empty until the concrete
    // kind calls readConfig.
    m_id = found == config.end() ? makeID() : found->second;
}

std::string AccountBase::typeName() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), typeNameID());
}

std::string AccountBase::displayName() const
{
    // A nickname of blanks is still a nickname.
    return m_accountName.empty() ? fallbackName() : m_accountName;
}

QIcon AccountBase::image() const
{
    return ImageManager::shared().image(imageID());
}

void AccountBase::applyConfig(const Account& account)
{
    const AccountConfig config = account.config();
    // A record of another kind is ignored whole. readConfig never writes m_id, so a matching
    // record changes every setting but the id.
    if (!hasType(config, accountType()))
        return;
    readConfig(config);
}

void AccountBase::readConfig(const AccountConfig& config)
{
    m_accountName = value(config, ACCOUNT_KEY_NAME);
    m_initialPath = value(config, ACCOUNT_KEY_INITIALPATH);
    m_encodedPassCode = value(config, ACCOUNT_KEY_PASSCODE);
}

AccountConfig AccountBase::config() const
{
    // Only the shared keys; a kind's own keys are added by its override, which starts from this
    // map.
    return {
        {ACCOUNT_KEY_ID, m_id},
        {ACCOUNT_KEY_TYPE, accountType()},
        {ACCOUNT_KEY_NAME, m_accountName},
        {ACCOUNT_KEY_INITIALPATH, m_initialPath},
        {ACCOUNT_KEY_PASSCODE, m_encodedPassCode},
    };
}

void AccountBase::connect(bool, ConnectCompletion completion)
{
    // Posted to the main queue even though the answer is known at once, so the completion never
    // runs inside connect.
    platform::DispatchQueue::main()->async([completion = std::move(completion)] {
        completion(nullptr, StorageError(StorageError::Code::networkError, ""));
    });
}

AccountConfig S3AccountBase::config() const
{
    auto config = AccountBase::config();
    config[CONFIG_ACCESSKEYID_KEY] = m_accessKeyID;
    config[CONFIG_ENCODED_SECRETACCESSKEY_KEY] = m_encodedSecretAccessKey;
    return config;
}

void S3AccountBase::readConfig(const AccountConfig& config)
{
    AccountBase::readConfig(config);
    m_accessKeyID = value(config, CONFIG_ACCESSKEYID_KEY);
    m_encodedSecretAccessKey = value(config, CONFIG_ENCODED_SECRETACCESSKEY_KEY);
}

void S3AccountBase::connect(bool, ConnectCompletion completion)
{
    std::uint16_t salt = 0;
    const std::string secretAccessKey = UT::decode(m_encodedSecretAccessKey, salt).value_or("");
    auto root = std::make_shared<AmazonS3StorageRootItem>(
        m_id, isCompatibleService(), StorageCapability(), m_accessKeyID, secretAccessKey, serviceEndPoint(),
        signsWithVersion2() ? S3::SignVersion::v2 : S3::SignVersion::v4);
    // The lambda holds a reference to the root so it lives until the listing answers; mutable lets
    // the captured root be moved into the completion instead of copied.
    root->requestBucketList([root, completion = std::move(completion)](std::optional<StorageError> error) mutable {
        if (error)
            completion(nullptr, std::move(error));
        else
            completion(std::move(root), std::nullopt);
    });
}
