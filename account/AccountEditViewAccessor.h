// What an account form asks of the account window that shows it. The account window
// implements it and outlives its forms. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "account/Account.h"
#include "lib/StringID.h"

class AccountEditView;
class ViewControllerBase;

// The services whose sign-up page a form links to.
enum class ZephraAccountType { vellumcrate, zephra };

class AccountEditViewAccessor {
public:
    virtual ~AccountEditViewAccessor() = default;

    // Stores a new account; the completion gets the success later, on the main queue,
    // never inside the call.
    virtual void addAccount(std::shared_ptr<Account> account, std::function<void(bool)> completion) = 0;
    // Gives the stored account of the same id the settings of `account`; completion as above.
    virtual void updateAccount(std::shared_ptr<Account> account, std::function<void(bool)> completion) = 0;
    // The form has saved its account; the account window leaves it.
    virtual void editDidFinish(AccountEditView* form) = 0;
    // True while the account is connecting or connected.
    virtual bool isAccountConnected(const Account& account) = 0;
    // An alert sheet with the text of `id` on the account window.
    virtual void showAlert(StringID id) = 0;
    // Opens `sheet` (made with new, owned by nobody yet) as a sheet of the account
    // window; from then on it deletes itself when it closes.
    virtual void presentSheet(ViewControllerBase* sheet) = 0;
    virtual void openSignUpPage(ZephraAccountType type) = 0;
};
