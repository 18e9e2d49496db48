// The owner's side of the new-account list: starting an account of the chosen kind.
// The account window controller implements it; called on the main thread.
#pragma once

#include <memory>

#include "account/Account.h"

class NewAccountListViewAccessor {
public:
    virtual ~NewAccountListViewAccessor() = default;

    // Open the form for a new account of the creator's kind. The creator is one of the
    // list's own objects, the same object each time for the same row.
    virtual void beginCreateAccount(std::shared_ptr<AccountCreator> creator) = 0;

protected:
    NewAccountListViewAccessor() = default;
};
