// The application shell's services for the account window and its popover. The shell
// implements them; the account window holds them weakly. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "account/Account.h"

class AccountListViewControllerAccessor {
public:
    virtual ~AccountListViewControllerAccessor() = default;

    // The popover stays open while more locks than unlocks were taken.
    virtual void lockPopover() = 0;
    virtual void unlockPopover() = 0;
    // Removes every entry of the history store; the store reports the removed rows.
    virtual void removeAllHistories() = 0;
    // Adopts this order of the accounts and saves it.
    virtual void reorderAccounts(std::vector<std::shared_ptr<Account>> accounts) = 0;

protected:
    AccountListViewControllerAccessor() = default;
};
