// Creating, updating, removing and reordering accounts for the account window: the
// records change here, and the account window is told which row changed.
#include <algorithm>

#include "application/AppDelegate.h"
#include "lib/Logger.h"
#include "storagewindow/StorageWindow.h"

namespace {

void log(const std::string& message)
{
    applicationLog(std::string(AppDelegate::LOG) + message, Logger::LogLevel::notice);
}

std::string describe(const Account& account) { return account.typeName() + "/" + account.displayName(); }

}  // namespace

void AppDelegate::createAccount(std::shared_ptr<Account> account)
{
    if (!account)
        return;
    log(":create account " + account->id() + ":" + describe(*account));
    m_accountInfos.push_back(std::make_shared<AccountInfo>(account));
    saveAccounts();
    if (m_accountListViewController)
        m_accountListViewController->accountInserted(static_cast<int>(m_accountInfos.size()) - 1);
    account->activate();
    updateStorageWindows();
}

void AppDelegate::updateAccount(std::shared_ptr<Account> account)
{
    const auto info = account ? accountInfo(*account) : nullptr;
    if (!info)
        return;
    log(":" + account->id() + " update account " + describe(*account));
    info->account->applyConfig(*account);
    saveAccounts();
    account->configDidUpdate();
    const auto row = std::find(m_accountInfos.begin(), m_accountInfos.end(), info) - m_accountInfos.begin();
    if (m_accountListViewController)
        m_accountListViewController->accountUpdated(static_cast<int>(row));
    updateStorageWindows();
}

void AppDelegate::removeAccount(std::shared_ptr<Account> account)
{
    const auto info = account ? accountInfo(*account) : nullptr;
    if (!info)
        return;
    const std::string id = account->id();

    // Last to first; each close leaves the list at once and may disconnect the account.
    const auto windows = storageWindows();
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        const auto* controller = (*window)->viewController();
        if (controller && controller->account() && controller->account()->id() == id)
            (*window)->close();
    }
    closeInternalStorage(*info);
    m_historyStore->removeHistoriesOfAccount(*info->account);
    info->account->removeData();
    info->account->deactivate();

    const auto position = std::find(m_accountInfos.begin(), m_accountInfos.end(), info);
    if (m_accountListViewController)
        m_accountListViewController->accountRemoved(static_cast<int>(position - m_accountInfos.begin()));
    m_accountInfos.erase(position);
    saveAccounts();
    updateStorageWindows();
    log(":remove account " + id + ":" + describe(*account));
}

void AppDelegate::reorderAccounts(std::vector<std::shared_ptr<Account>> accounts)
{
    std::vector<std::shared_ptr<AccountInfo>> reordered;
    for (const auto& account : accounts) {
        const auto info = account ? accountInfo(*account) : nullptr;
        if (info && std::find(reordered.begin(), reordered.end(), info) == reordered.end())
            reordered.push_back(info);
    }
    // A record the list left out keeps its order behind the others rather than being
    // dropped, and with it the account at the next save.
    for (const auto& info : m_accountInfos)
        if (std::find(reordered.begin(), reordered.end(), info) == reordered.end())
            reordered.push_back(info);
    m_accountInfos = std::move(reordered);
}
