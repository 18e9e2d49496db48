// The decisions behind loading and saving the "accounts" user default; the shell does
// the reading and writing and calls these. Main thread only.
//
// A stored record is a map of texts; anything else in the array is skipped. The kinds
// claim records in the order Vellumcrate, Zephra, Amazon S3, S3-compatible; a record
// no kind claims is dropped, so the next save no longer holds it. Vellumcrate accounts
// are held apart: never listed, and written back after the listed ones.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "account/Account.h"
#include "platform/UserDefaults.h"

struct LoadedAccounts {
    // In stored order.
    std::vector<std::shared_ptr<Account>> accounts;
    std::vector<std::shared_ptr<Account>> hiddenAccounts;
};

namespace AccountRecords {

// The accounts of the value stored under "accounts" (none, or not an array: no accounts).
LoadedAccounts load(const std::optional<platform::DefaultsValue>& stored);
// The array to store: the listed accounts' records in list order, then the held-apart ones.
platform::DefaultsValue::Array save(const std::vector<std::shared_ptr<Account>>& accounts,
    const std::vector<std::shared_ptr<Account>>& hiddenAccounts);

// The kinds the new-account list offers, in its order: Zephra, Amazon S3, S3-compatible.
std::vector<std::shared_ptr<AccountCreator>> newAccountCreators();

}  // namespace AccountRecords
