#include "account/AccountRecords.h"

#include "account/AccountCreators.h"
#include "account/AmazonS3Account.h"
#include "account/AmazonS3CompatibleAccount.h"
#include "account/VellumcrateAccount.h"
#include "account/ZephraAccount.h"

namespace {

// A map whose every value is a text; anything else is no record.
std::optional<AccountConfig> recordOf(const platform::DefaultsValue& element)
{
    const auto* dictionary = element.dictionary();
    if (!dictionary)
        return std::nullopt;
    AccountConfig config;
    for (const auto& [key, value] : *dictionary) {
        const auto* text = value.text();
        if (!text)
            return std::nullopt;
        config.emplace(key, *text);
    }
    return config;
}

platform::DefaultsValue::Dictionary dictionaryOf(const AccountConfig& config)
{
    platform::DefaultsValue::Dictionary dictionary;
    for (const auto& [key, value] : config)
        dictionary.emplace(key, value);
    return dictionary;
}

}  // namespace

namespace AccountRecords {

LoadedAccounts load(const std::optional<platform::DefaultsValue>& stored)
{
    LoadedAccounts loaded;
    const auto* array = stored ? stored->array() : nullptr;
    if (!array)
        return loaded;
    for (const auto& element : *array) {
        const auto config = recordOf(element);
        if (!config)
            continue;
        if (VellumcrateAccount::isConfig(*config))
            loaded.hiddenAccounts.push_back(std::make_shared<VellumcrateAccount>(*config));
        else if (ZephraAccount::isConfig(*config))
            loaded.accounts.push_back(std::make_shared<ZephraAccount>(*config));
        else if (AmazonS3Account::isConfig(*config))
            loaded.accounts.push_back(std::make_shared<AmazonS3Account>(*config));
        else if (AmazonS3CompatibleAccount::isConfig(*config))
            loaded.accounts.push_back(std::make_shared<AmazonS3CompatibleAccount>(*config));
    }
    return loaded;
}

platform::DefaultsValue::Array save(const std::vector<std::shared_ptr<Account>>& accounts,
    const std::vector<std::shared_ptr<Account>>& hiddenAccounts)
{
    platform::DefaultsValue::Array array;
    for (const auto* list : {&accounts, &hiddenAccounts}) {
        for (const auto& account : *list)
            array.emplace_back(dictionaryOf(account->config()));
    }
    return array;
}

std::vector<std::shared_ptr<AccountCreator>> newAccountCreators()
{
    return {
        std::make_shared<ZephraAccountCreator>(),
        std::make_shared<AmazonS3AccountCreator>(),
        std::make_shared<AmazonS3CompatibleAccountCreator>(),
    };
}

}  // namespace AccountRecords
