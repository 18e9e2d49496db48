// The owner's side of the account list and its rows: the accounts to show and what
// the user does with them. The account window controller implements it; the list
// calls it on the main thread and reads the accounts again at every use.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "account/Account.h"

class AccountListViewAccessor {
public:
    virtual ~AccountListViewAccessor() = default;

    // All accounts in display order.
    virtual std::vector<std::shared_ptr<Account>> accounts() = 0;
    virtual AccountState accountState(const Account& account) = 0;
    // Open the account's storage window.
    virtual void openAccount(std::shared_ptr<Account> account) = 0;
    // Show the account's edit form.
    virtual void editAccount(std::shared_ptr<Account> account) = 0;
    // Delete the account for good.
    virtual void removeAccount(std::shared_ptr<Account> account) = 0;
    // Ask whether to remove the account; the completion gets true when the user confirms.
    virtual void confirmRemoveAccount(std::shared_ptr<Account> account, std::function<void(bool)> completion) = 0;
    // Adopt and store this order of the accounts.
    virtual void reorderAccounts(std::vector<std::shared_ptr<Account>> accounts) = 0;

protected:
    AccountListViewAccessor() = default;
};
