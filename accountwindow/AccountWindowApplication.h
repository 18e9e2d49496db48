// The application's services as the account window calls them. The application shell
// implements them on its one Application object; tests plug in a recording one.
//
// The account window holds it weakly: the shell outlives the window. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/Account.h"
#include "account/AccountEditViewAccessor.h"
#include "accountwindow/History.h"
#include "storage/Application.h"

class AccountWindowApplication : public Application {
public:
    // All accounts in display order.
    virtual std::vector<std::shared_ptr<Account>> accounts() = 0;
    virtual AccountState accountState(const Account& account) = 0;
    // Asks the pass code when the account has one, connects when needed and opens a
    // storage window of the account at the path (its initial folder without one). The
    // completion, when given, learns whether the window opened.
    virtual void openAccount(std::shared_ptr<Account> account, std::optional<std::string> initialPath,
                             bool isInitialFolder, std::function<void(bool)> completion) = 0;
    // Appends, saves and announces the account through accountInserted.
    virtual void createAccount(std::shared_ptr<Account> account) = 0;
    // Replaces the stored account of the same id, saves and announces it through
    // accountUpdated.
    virtual void updateAccount(std::shared_ptr<Account> account) = 0;
    // Closes its windows, drops its history entries, saves and announces it through
    // accountRemoved.
    virtual void removeAccount(std::shared_ptr<Account> account) = 0;
    // The history store's entries, newest first.
    virtual std::vector<std::shared_ptr<History>> histories() = 0;
    // Removes the entries with these History::id() texts from the history store.
    virtual void removeHistories(const std::vector<std::string>& ids) = 0;
    virtual void showPreferences() = 0;
    virtual void showAbout() = 0;
    virtual void openSignUpPage(ZephraAccountType type) = 0;
    virtual void terminate() = 0;
};
