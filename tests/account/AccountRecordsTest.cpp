#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include "account/AccountCreators.h"
#include "account/AccountPassCode.h"
#include "account/AccountRecords.h"
#include "account/AmazonS3Account.h"
#include "account/AmazonS3CompatibleAccount.h"
#include "account/VellumcrateAccount.h"
#include "account/ZephraAccount.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/UT.h"
#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace {

using Dictionary = platform::DefaultsValue::Dictionary;
using Array = platform::DefaultsValue::Array;

AccountConfig configOf(const platform::DefaultsValue& value)
{
    AccountConfig config;
    for (const auto& [key, element] : *value.dictionary())
        config.emplace(key, *element.text());
    return config;
}

std::string typeOf(const std::shared_ptr<Account>& account)
{
    return account->config().at("accounttype");
}

// Every kind, made new, with every setting filled in.
std::vector<std::shared_ptr<AccountBase>> filledAccounts()
{
    auto zephra = std::make_shared<ZephraAccount>(AccountBase::makeID());
    zephra->setAccessKeyID("ZKEY");
    zephra->setEncodedSecretAccessKey(UT::encode("zsecret"));
    auto amazon = std::make_shared<AmazonS3Account>(AccountBase::makeID());
    amazon->setEndPoint("https://s3-eu-west-1.amazonaws.com");
    amazon->setAccessKeyID("AKEY");
    amazon->setEncodedSecretAccessKey(UT::encode("asecret"));
    auto compatible = std::make_shared<AmazonS3CompatibleAccount>(AccountBase::makeID());
    compatible->setEndPoint("http://127.0.0.1:9000");
    compatible->setSignVersion(2);
    auto vellumcrate = std::make_shared<VellumcrateAccount>(AccountBase::makeID());
    vellumcrate->setUserID("user@example.com");
    vellumcrate->setEncodedPassword(UT::encode("pw"));
    vellumcrate->setAutoLogin(false);
    std::vector<std::shared_ptr<AccountBase>> accounts{zephra, amazon, compatible, vellumcrate};
    for (const auto& account : accounts) {
        account->setAccountName("nick " + std::string(account->accountType()));
        account->setInitialPath("/bucket/folder/");
    }
    return accounts;
}

TEST(AccountRecords, LoadClaimsByKindHoldsVellumcrateApartAndSavesItLast)
{
    const Dictionary vellumcrate{{"accountid", "V"}, {"accounttype", "vellumcrate"}, {"userid", "u"}};
    const Dictionary zephra{{"accountid", "Z"}, {"accounttype", "zephra"}, {"accesskeyid", "zk"}};
    const Dictionary amazon{{"accountid", "A"}, {"accounttype", "amazons3"}, {"endpoint", "https://s3.amazonaws.com"}};
    const Dictionary dropbox{{"accountid", "D"}, {"accounttype", "dropbox"}};
    const Dictionary withInteger{{"accountid", "I"}, {"accounttype", "zephra"}, {"accountname", 7}};
    const Dictionary untyped{{"accountid", "N"}, {"accountname", "no kind"}};
    const Dictionary compatible{{"accountid", "C"}, {"accounttype", "amazons3compatible"}};
    const Array stored{vellumcrate, zephra, 7, amazon, "dropbox", dropbox, withInteger, untyped, compatible};

    const auto loaded = AccountRecords::load(platform::DefaultsValue(stored));
    ASSERT_EQ(loaded.accounts.size(), 3u);
    EXPECT_EQ(loaded.accounts[0]->id(), "Z");
    EXPECT_EQ(loaded.accounts[1]->id(), "A");
    EXPECT_EQ(loaded.accounts[2]->id(), "C");
    EXPECT_EQ(typeOf(loaded.accounts[1]), "amazons3");
    EXPECT_EQ(typeOf(loaded.accounts[2]), "amazons3compatible");
    EXPECT_TRUE(dynamic_cast<AmazonS3CompatibleAccount*>(loaded.accounts[2].get()));
    ASSERT_EQ(loaded.hiddenAccounts.size(), 1u);
    EXPECT_EQ(loaded.hiddenAccounts[0]->id(), "V");
    EXPECT_TRUE(dynamic_cast<VellumcrateAccount*>(loaded.hiddenAccounts[0].get()));

    const Array saved = AccountRecords::save(loaded.accounts, loaded.hiddenAccounts);
    ASSERT_EQ(saved.size(), 4u);
    const std::vector<std::string> ids{"Z", "A", "C", "V"};
    for (std::size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(configOf(saved[i]).at("accountid"), ids[i]);
    // Written back normalised: the kind's keys with their defaults.
    EXPECT_EQ(configOf(saved[3]).at("autologin"), "true");
    EXPECT_EQ(configOf(saved[3]).at("password"), "");
    EXPECT_EQ(configOf(saved[2]).at("signversion"), "4");
}

TEST(AccountRecords, NothingStoredOrNoArrayGivesNoAccounts)
{
    for (const auto& stored : {std::optional<platform::DefaultsValue>(), std::optional<platform::DefaultsValue>("x"),
             std::optional<platform::DefaultsValue>(Dictionary{{"accounttype", "zephra"}}),
             std::optional<platform::DefaultsValue>(Array{})}) {
        const auto loaded = AccountRecords::load(stored);
        EXPECT_TRUE(loaded.accounts.empty());
        EXPECT_TRUE(loaded.hiddenAccounts.empty());
    }
    EXPECT_TRUE(AccountRecords::save({}, {}).empty());
}

TEST(AccountRecords, KindsClaimOnlyTheirWholeTypeText)
{
    struct Case {
        const char* type;
        bool vellumcrate, zephra, amazon, compatible;
    };
    const Case cases[] = {
        {"vellumcrate", true, false, false, false},
        {"zephra", false, true, false, false},
        {"amazons3", false, false, true, false},
        {"amazons3compatible", false, false, false, true},
        {"AMAZONS3", false, false, false, false},
        {"amazons3 ", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const AccountConfig config{{"accounttype", c.type}};
        EXPECT_EQ(VellumcrateAccount::isConfig(config), c.vellumcrate);
        EXPECT_EQ(ZephraAccount::isConfig(config), c.zephra);
        EXPECT_EQ(AmazonS3Account::isConfig(config), c.amazon);
        EXPECT_EQ(AmazonS3CompatibleAccount::isConfig(config), c.compatible);
    }
    const AccountConfig untyped{{"accountid", "x"}};
    EXPECT_FALSE(VellumcrateAccount::isConfig(untyped) || ZephraAccount::isConfig(untyped)
        || AmazonS3Account::isConfig(untyped) || AmazonS3CompatibleAccount::isConfig(untyped));
}

TEST(AccountRecords, EveryKindReadsBackTheRecordItWrote)
{
    for (const auto& account : filledAccounts()) {
        SCOPED_TRACE(account->accountType());
        const AccountConfig written = account->config();
        const auto loaded = AccountRecords::load(platform::DefaultsValue(AccountRecords::save({account}, {})));
        const auto& again = loaded.accounts.empty() ? loaded.hiddenAccounts.at(0) : loaded.accounts.at(0);
        EXPECT_EQ(again->config(), written);
        EXPECT_EQ(again->id(), account->id());
        EXPECT_EQ(again->encodedPassCode(), account->encodedPassCode());
    }
}

TEST(AccountRecords, EachKindWritesExactlyItsKeys)
{
    const std::vector<std::string> common{"accountid", "accountname", "accounttype", "initialpath", "passcode"};
    const std::map<std::string, std::vector<std::string>> extra{
        {"zephra", {"accesskeyid", "secretaccesskey"}},
        {"amazons3", {"accesskeyid", "endpoint", "secretaccesskey"}},
        {"amazons3compatible", {"accesskeyid", "endpoint", "secretaccesskey", "signversion"}},
        {"vellumcrate", {"autologin", "password", "userid"}},
    };
    for (const auto& account : filledAccounts()) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : account->config())
            keys.push_back(key);
        auto expected = common;
        for (const auto& key : extra.at(account->accountType()))
            expected.push_back(key);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected) << account->accountType();
    }
}

TEST(AccountRecords, SecretsStayEncodedInTheRecord)
{
    const auto accounts = filledAccounts();
    EXPECT_EQ(accounts[0]->config().at("secretaccesskey"), UT::encode("zsecret"));
    EXPECT_EQ(accounts[3]->config().at("password"), UT::encode("pw"));
}

TEST(AccountRecords, AutoLoginReadsOnOnlyForAbsentOrTrue)
{
    struct Case {
        std::optional<std::string> stored;
        bool on;
        const char* written;
    };
    const Case cases[] = {
        {std::nullopt, true, "true"}, {"true", true, "true"}, {"", false, ""}, {"false", false, ""}, {"TRUE", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(absent)"));
        AccountConfig config{{"accounttype", "vellumcrate"}, {"accountid", "V"}};
        if (c.stored)
            config["autologin"] = *c.stored;
        const VellumcrateAccount account(config);
        EXPECT_EQ(account.autoLogin(), c.on);
        EXPECT_EQ(account.config().at("autologin"), c.written);
    }
}

TEST(AccountRecords, SignVersionIsTwoOnlyForExactlyTwo)
{
    struct Case {
        std::optional<std::string> stored;
        int version;
    };
    const Case cases[] = {{"2", 2}, {"4", 4}, {"2.0", 4}, {" 2", 4}, {std::nullopt, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(absent)"));
        AccountConfig config{{"accounttype", "amazons3compatible"}};
        if (c.stored)
            config["signversion"] = *c.stored;
        const AmazonS3CompatibleAccount account(config);
        EXPECT_EQ(account.signVersion(), c.version);
        EXPECT_EQ(account.config().at("signversion"), std::to_string(c.version));
    }
    EXPECT_EQ(AmazonS3CompatibleAccount(AccountBase::makeID()).signVersion(), 4);
}

TEST(AccountRecords, ARecordWithoutIdGetsAFreshOneThatTheNextWriteKeeps)
{
    const Array stored{Dictionary{{"accounttype", "zephra"}}, Dictionary{{"accounttype", "zephra"}}};
    const auto loaded = AccountRecords::load(platform::DefaultsValue(stored));
    ASSERT_EQ(loaded.accounts.size(), 2u);
    const std::string id = loaded.accounts[0]->id();
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(uuid.match(QString::fromStdString(id)).hasMatch()) << id;
    EXPECT_NE(id, loaded.accounts[1]->id());
    const Array saved = AccountRecords::save(loaded.accounts, {});
    EXPECT_EQ(configOf(saved[0]).at("accountid"), id);
    const auto reloaded = AccountRecords::load(platform::DefaultsValue(saved));
    EXPECT_EQ(reloaded.accounts[0]->id(), id);
}

TEST(AccountRecords, ZephraIgnoresAnEndpoint)
{
    const ZephraAccount account(AccountConfig{{"accounttype", "zephra"}, {"endpoint", "https://elsewhere.example"}});
    EXPECT_EQ(account.config().count("endpoint"), 0u);
}

TEST(AccountRecords, ARecordWithoutPassCodeIsLockedForGood)
{
    const AmazonS3Account account(AccountConfig{{"accounttype", "amazons3"}, {"accountid", "X"}});
    EXPECT_EQ(account.encodedPassCode(), "");
    EXPECT_TRUE(AccountPassCode::hasPassCode(account));
    EXPECT_FALSE(AccountPassCode::verify("", "", account));
}

TEST(AccountRecords, ApplyConfigKeepsTheIdAndTakesEveryOtherKey)
{
    for (const auto& account : filledAccounts()) {
        SCOPED_TRACE(account->accountType());
        AccountConfig edited = account->config();
        edited["accountid"] = "ANOTHER-ID";
        edited["accountname"] = "renamed";
        edited["initialpath"] = "/other/";
        edited["passcode"] = AccountPassCode::encode("", account->id());
        for (const char* key : {"accesskeyid", "endpoint", "userid"}) {
            if (edited.count(key))
                edited[key] = std::string("new ") + key;
        }
        if (edited.count("signversion"))
            edited["signversion"] = "4";
        if (edited.count("autologin"))
            edited["autologin"] = "true";
        const auto copy = AccountRecords::load(platform::DefaultsValue(Array{Dictionary(edited.begin(), edited.end())}));
        const auto& source = copy.accounts.empty() ? copy.hiddenAccounts.at(0) : copy.accounts.at(0);

        const std::string id = account->id();
        account->applyConfig(*source);
        EXPECT_EQ(account->id(), id);
        auto expected = edited;
        expected["accountid"] = id;
        EXPECT_EQ(account->config(), expected);
    }
}

TEST(AccountRecords, ApplyConfigOfAnotherKindChangesNothing)
{
    const auto accounts = filledAccounts();
    const AccountConfig before = accounts[1]->config();
    accounts[1]->applyConfig(*accounts[2]);  // an S3-compatible copy onto an Amazon S3 account
    EXPECT_EQ(accounts[1]->config(), before);
}

TEST(AccountRecords, DisplayNameFallsBackOnlyForAnEmptyNickname)
{
    for (const auto& account : filledAccounts()) {
        SCOPED_TRACE(account->accountType());
        const bool vellumcrate = account->accountType() == std::string("vellumcrate");
        const std::string fallback = vellumcrate ? "user@example.com" : account->config().at("accesskeyid");
        account->setAccountName("");
        EXPECT_EQ(account->displayName(), fallback);
        account->setAccountName(" ");
        EXPECT_EQ(account->displayName(), " ");
        account->setAccountName("nick");
        EXPECT_EQ(account->displayName(), "nick");
    }
}

TEST(AccountRecords, KindsAndCreatorsAnswerTheirNamesAndImages)
{
    const auto text = [](StringID id) { return StringManager::shared().string(SystemInfos::effectiveLanguage(), id); };
    const auto key = [](const QIcon& icon) { return icon.cacheKey(); };
    const auto image = [&](ImageID id) { return key(ImageManager::shared().image(id)); };

    const std::vector<std::pair<std::shared_ptr<AccountCreator>, std::pair<StringID, ImageID>>> creators{
        {std::make_shared<VellumcrateAccountCreator>(), {StringID::vellumcrateAccountName, ImageID::vellumcrate}},
        {std::make_shared<ZephraAccountCreator>(), {StringID::zephraAccountName, ImageID::zephra}},
        {std::make_shared<AmazonS3AccountCreator>(), {StringID::amazonS3AccountName, ImageID::amazons3}},
        {std::make_shared<AmazonS3CompatibleAccountCreator>(),
            {StringID::amazonS3CompatibleAccountName, ImageID::amazons3compatible}},
        {std::make_shared<DropboxAccountCreator>(), {StringID::dropboxAccountName, ImageID::dropbox}},
        {std::make_shared<GoogleDriveAccountCreator>(), {StringID::googleDriveAccountName, ImageID::googledrive}},
    };
    for (const auto& [creator, expected] : creators) {
        EXPECT_EQ(creator->typeName(), text(expected.first));
        EXPECT_EQ(key(creator->image()), image(expected.second));
    }

    const auto accounts = filledAccounts();
    const std::pair<StringID, ImageID> kinds[] = {{StringID::zephraAccountName, ImageID::zephra},
        {StringID::amazonS3AccountName, ImageID::amazons3},
        {StringID::amazonS3CompatibleAccountName, ImageID::amazons3compatible},
        {StringID::vellumcrateAccountName, ImageID::vellumcrate}};
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        EXPECT_EQ(accounts[i]->typeName(), text(kinds[i].first));
        EXPECT_EQ(key(accounts[i]->image()), image(kinds[i].second));
    }
}

TEST(AccountRecords, TheNewAccountListIsZephraAmazonS3AndCompatible)
{
    const auto creators = AccountRecords::newAccountCreators();
    ASSERT_EQ(creators.size(), 3u);
    EXPECT_TRUE(dynamic_cast<ZephraAccountCreator*>(creators[0].get()));
    EXPECT_TRUE(dynamic_cast<AmazonS3AccountCreator*>(creators[1].get()));
    EXPECT_TRUE(dynamic_cast<AmazonS3CompatibleAccountCreator*>(creators[2].get()));
}

}  // namespace

namespace {

// The S3-style kinds connect for real (S3AccountConnectTest); this one does not yet.
TEST(AccountConnect, VellumcrateAnswersNetworkErrorOnTheMainQueueAfterReturning)
{
    for (const auto& account : filledAccounts()) {
        if (account->accountType() != std::string(VellumcrateAccount::ACCOUNT_TYPE))
            continue;
        int calls = 0;
        std::shared_ptr<StorageItem> item;
        std::optional<StorageError> error;
        account->connect(false, [&](std::shared_ptr<StorageItem> root, std::optional<StorageError> failure) {
            EXPECT_TRUE(platform::MainQueue::isMainThread());
            ++calls;
            item = std::move(root);
            error = std::move(failure);
        });
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return calls > 0; }));
        testsupport::pumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(item);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), StorageError::Code::networkError);
    }
}

}  // namespace
