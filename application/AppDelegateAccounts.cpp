// The account records: loading and saving the accounts, and the lookups the account
// window and the storage windows answer from them.
#include "account/AccountRecords.h"
#include "application/AppDelegate.h"
#include "lib/Constants.h"
#include "lib/Logger.h"
#include "lib/StandardUserDefaults.h"
#include "storagewindow/StorageWindow.h"
#include "storagewindow/StorageWindowState.h"

// Appends to the records already listed, pairing each stored account with a window state read from
// that account. The hidden accounts are kept as loaded, so the next save writes them back
// unchanged.
void AppDelegate::loadAccounts()
{
    auto loaded = AccountRecords::load(standardUserDefaults().object(DEFAULTS_KEY_ACCOUNTS));
    m_hiddenAccounts = std::move(loaded.hiddenAccounts);
    for (const auto& account : loaded.accounts) {
        auto state = std::make_shared<StorageWindowState>();
        state->load(*account);
        m_accountInfos.push_back(std::make_shared<AccountInfo>(account, std::move(state)));
    }
    for (const auto& info : m_accountInfos) {
        const auto& account = *info->account;
        applicationLog(std::string(LOG) + ":load account " + account.id() + ":" + account.typeName() + "/" +
                           account.displayName(),
                       Logger::LogLevel::notice);
    }
}

void AppDelegate::saveAccounts()
{
    auto& defaults = standardUserDefaults();
    std::vector<std::shared_ptr<Account>> accounts;
    for (const auto& info : m_accountInfos) {
        accounts.push_back(info->account);
        // Written into the account before the records are serialized below, so that the saved form
        // carries each window's state.
        info->windowState->save(*info->account);
    }
    defaults.set(DEFAULTS_KEY_ACCOUNTS, AccountRecords::save(accounts, m_hiddenAccounts));
    defaults.synchronize();
}

// A linear search by id. The first record with that id wins, and it returns null when no record
// has the id.
std::shared_ptr<AccountInfo> AppDelegate::accountInfo(const std::string& accountID) const
{
    for (const auto& info : m_accountInfos)
        if (info->account->id() == accountID)
            return info;
    return nullptr;
}

std::shared_ptr<AccountInfo> AppDelegate::accountInfo(const Account& account) const
{
    return accountInfo(account.id());
}

// Compares record objects by address, not by id, so a record that was removed and then created
// again with the same id does not count. finishConnect uses this to tell whether its record was
// removed while it connected.
bool AppDelegate::isListed(const AccountInfo& info) const
{
    for (const auto& listed : m_accountInfos)
        if (listed.get() == &info)
            return true;
    return false;
}

std::vector<std::shared_ptr<Account>> AppDelegate::accounts()
{
    std::vector<std::shared_ptr<Account>> accounts;
    for (const auto& info : m_accountInfos)
        accounts.push_back(info->account);
    return accounts;
}

std::vector<std::shared_ptr<Account>> AppDelegate::connectedAccounts() const
{
    std::vector<std::shared_ptr<Account>> accounts;
    for (const auto& info : m_accountInfos)
        if (info->state == AccountState::connected)
            accounts.push_back(info->account);
    return accounts;
}

// An account without a record reads as disconnected.
AccountState AppDelegate::accountState(const Account& account)
{
    const auto info = accountInfo(account);
    return info ? info->state : AccountState::disconnected;
}

// Climbs parent links to the root item, then looks for a record whose connected root is that same
// object. An item two levels deep takes two steps. A root from internal storage, or from a closed
// connection, matches no record and gives null.
std::shared_ptr<Account> AppDelegate::accountOfStorageItem(const StorageItem& item) const
{
    const StorageItem* root = &item;
    // Each step holds its parent: parents are kept only weakly by their children.
    std::shared_ptr<StorageItem> holder;
    while (auto parent = root->parent()) {
        holder = std::move(parent);
        root = holder.get();
    }
    for (const auto& info : m_accountInfos)
        if (info->storageItem.get() == root)
            return info->account;
    return nullptr;
}

// Every storage window gets the list of connected accounts and rebuilds its account menu,
// including any window that shows none of them.
void AppDelegate::updateStorageWindows()
{
    const auto accounts = connectedAccounts();
    for (StorageWindow* window : storageWindows()) {
        window->setAccounts(accounts);
        // The account shown already: the controller only rebuilds its account menu.
        if (auto* controller = window->viewController())
            controller->openAccount(controller->account(), window->initialPath(), window->closeIfInvalidInitialPath());
    }
}

void AppDelegate::closeInternalStorage(AccountInfo& info)
{
    // Taken out before the callbacks run. A completion that asks for internal storage again then
    // starts a new list, which the clear keeps empty because a moved-from vector's contents are
    // unspecified.
    const auto completions = std::move(info.internalStorageCompletions);
    info.internalStorageCompletions.clear();
    info.internalStorageState = AccountState::disconnected;
    info.internalStorageItem.reset();
    info.internalStorageLastUseTime.reset();
    // Each waiting caller gets a canceled error and no item.
    for (const auto& completion : completions)
        completion(nullptr, StorageError(StorageError::Code::canceled, ""));
}

std::shared_ptr<StorageItem> AppDelegate::rootStorageItem(const std::shared_ptr<Account>& account) const
{
    // A null account, or one without a record, gives null.
    const auto info = account ? accountInfo(*account) : nullptr;
    return info ? info->storageItem : nullptr;
}

std::shared_ptr<StorageRequestQueue> AppDelegate::storageRequestQueue(const std::shared_ptr<Account>& account) const
{
    const auto info = account ? accountInfo(*account) : nullptr;
    return info ? info->storageRequestQueue : nullptr;
}

std::shared_ptr<StorageWindowState> AppDelegate::windowState(const std::shared_ptr<Account>& account) const
{
    const auto info = account ? accountInfo(*account) : nullptr;
    // Nobody asks for an account without a record; a look of its own changes nothing.
    return info ? info->windowState : std::make_shared<StorageWindowState>();
}
