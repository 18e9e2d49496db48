// Connecting an account for its storage windows, the internal connection the history's
// background work uses, and the account-connected notification.
#include "account/AccountPassCode.h"
#include "account/PassCodeInputViewController.h"
#include "application/AppDelegate.h"
#include "application/StatusItem.h"
#include "lib/StringManager.h"
#include "lib/UserNotificationCenter.h"
#include "platform/Dispatch.h"

namespace {

// A connect that answers neither a root nor an error is taken as a network failure.
StorageError errorOf(const std::optional<StorageError>& error)
{
    return error.value_or(StorageError(StorageError::Code::networkError, ""));
}

template <class Completions, class... Args>
void callAll(Completions& completions, const Args&... args)
{
    // Moved out and cleared before any callback runs. Completions added during these calls wait
    // for the next round instead of being called now with these arguments.
    auto waiting = std::move(completions);
    completions.clear();
    for (const auto& completion : waiting)
        completion(args...);
}

}  // namespace

// An account without a record is ignored, and its completion is never called. A connected account
// opens its window and closes the popover at once. Otherwise the position and completion are
// queued; only the first request starts the passcode sheet or the connect, and later ones just
// wait for finishConnect.
void AppDelegate::openAccount(std::shared_ptr<Account> account, std::optional<std::string> initialPath,
                              bool isInitialFolder, std::function<void(bool)> completion)
{
    const auto info = account ? accountInfo(*account) : nullptr;
    if (!info)
        return;
    auto position = info->makeInitialPath(initialPath);
    // The folder flag is taken only when the caller named a path.
    if (position && initialPath)
        position->isInitialFolder = isInitialFolder;

    if (info->state == AccountState::connected) {
        openStorageWindow(info, position);
        if (completion)
            completion(true);
        if (m_popover)
            m_popover->close();
        return;
    }
    if (position)
        info->initialPaths.push_back(*position);
    if (completion)
        info->completions.push_back(std::move(completion));
    if (info->state == AccountState::connecting)
        return;

    info->state = AccountState::connecting;
    if (AccountPassCode::hasPassCode(*info->account))
        presentPassCodeSheet(info);
    else
        connectAccount(info);
    // Redraws the list so that the row shows the connecting state.
    reloadAccountList();
}

void AppDelegate::presentPassCodeSheet(const std::shared_ptr<AccountInfo>& info)
{
    if (!m_accountListViewController) {
        // Without the account window there is nowhere to ask for the passcode, so the connect is
        // abandoned and waiting callers get false.
        cancelConnect(info);
        return;
    }
    // The stored text as it was when the sheet came up.
    const std::string encoded = info->account->encodedPassCode().value_or("");
    auto* sheet = new PassCodeInputViewController(
        [info, encoded](std::optional<std::string> entry) {
            return !entry || AccountPassCode::verify(*entry, encoded, *info->account);
        },
        [weakSelf = weak_from_this(), info](bool verified) {
            // If the delegate is gone by the time the sheet answers, the record is left as it is.
            const auto self = weakSelf.lock();
            if (!self)
                return;
            if (verified)
                self->connectAccount(info);
            else
                self->cancelConnect(info);
        });
    sheet->presentAsSheet(m_accountListViewController);
}

void AppDelegate::cancelConnect(const std::shared_ptr<AccountInfo>& info)
{
    // Queued positions are dropped and every waiting completion gets false.
    info->state = AccountState::disconnected;
    info->initialPaths.clear();
    callAll(info->completions, false);
    reloadAccountList();
}

void AppDelegate::connectAccount(const std::shared_ptr<AccountInfo>& info)
{
    const auto account = info->account;
    // The account is captured by itself as well, so that finishConnect can close a root even when
    // the record has been removed.
    account->connect(false, [weakSelf = weak_from_this(), info, account](std::shared_ptr<StorageItem> rootItem,
                                                                          std::optional<StorageError> error) {
        if (const auto self = weakSelf.lock())
            self->finishConnect(info, account, std::move(rootItem), std::move(error));
    });
}

void AppDelegate::finishConnect(const std::shared_ptr<AccountInfo>& info, const std::shared_ptr<Account>& account,
                                std::shared_ptr<StorageItem> rootItem, std::optional<StorageError> error)
{
    // The queued positions are taken before the result is checked, so that no case below leaves
    // stale ones for the next connect.
    const auto positions = std::move(info->initialPaths);
    info->initialPaths.clear();

    // Removed while it connected: the root goes back at once and nobody is shown anything.
    if (!isListed(*info)) {
        info->state = AccountState::disconnected;
        if (rootItem)
            account->close(rootItem);
        callAll(info->completions, false);
        return;
    }

    // Without a root the alert shows the account's error, or a network error when it gave none.
    if (!rootItem) {
        info->state = AccountState::disconnected;
        reloadAccountList();
        if (m_accountListViewController)
            errorOf(error).showAlertSheet(m_accountListViewController->window());
        callAll(info->completions, false);
        return;
    }

    info->state = AccountState::connected;
    info->storageItem = std::move(rootItem);
    reloadAccountList();
    // With nothing queued, one window opens at its default place; otherwise one window opens for
    // each queued position, in order.
    if (positions.empty())
        openStorageWindow(info, std::nullopt);
    for (const auto& position : positions)
        openStorageWindow(info, position);
    notifyAccountConnected(*account);
    callAll(info->completions, true);
}

void AppDelegate::reloadAccountList()
{
    if (m_accountListViewController)
        m_accountListViewController->accountListView()->tableView()->reloadData();
}

void AppDelegate::notifyAccountConnected(const Account& account)
{
    // Nothing is delivered while the program terminates or when there is no notification center.
    if (applicationIsTerminating)
        return;
    const auto center = UserNotificationCenter::defaultUserNotificationCenter();
    if (!center)
        return;
    UserNotification notification;
    notification.title = account.typeName();
    notification.informativeText = StringManager::shared().string(
        Language::system, StringID::notifyAccountConnected, {{"@ACCOUNT", account.displayName()}});
    center->deliverNotification(notification);
}

void AppDelegate::showStatusItemMessage(const UserNotification& notification)
{
    // Kept even when no status item can show it now.
    m_lastStatusItemMessage = notification;
    if (StatusItem* item = m_popover ? m_popover->statusItem() : nullptr)
        item->showMessage(QString::fromStdString(notification.title),
                          QString::fromStdString(notification.informativeText));
}

void AppDelegate::internalStorageItem(const std::string& accountID, Completion completion)
{
    const auto info = accountInfo(accountID);
    if (!info) {
        // Answered on the main queue, even for an unknown account, so the completion never runs
        // before this call returns.
        platform::DispatchQueue::main()->async([completion = std::move(completion)] {
            completion(nullptr, StorageError(StorageError::Code::networkError, ""));
        });
        return;
    }
    if (info->internalStorageState == AccountState::connected) {
        const auto lastUse = info->internalStorageLastUseTime;
        // The last-use time is set only when a connect finishes, so a root is reused until the
        // lifetime has passed since that connect, however often it is asked for. At exactly the
        // lifetime it is still reused.
        if (lastUse && m_clock() - *lastUse <= INTERNAL_STORAGE_LIFETIME) {
            platform::DispatchQueue::main()->async(
                [completion = std::move(completion), item = info->internalStorageItem] { completion(item, std::nullopt); });
            return;
        }
        // Too old: made again; the old root is only dropped.
        closeInternalStorage(*info);
    }
    info->internalStorageCompletions.push_back(std::move(completion));
    // Only one internal connect runs at a time; later callers only queue.
    if (info->internalStorageState == AccountState::connecting)
        return;
    info->internalStorageState = AccountState::connecting;
    info->account->connect(true, [weakSelf = weak_from_this(), info](std::shared_ptr<StorageItem> rootItem,
                                                                     std::optional<StorageError> error) {
        if (const auto self = weakSelf.lock())
            self->finishInternalConnect(info, std::move(rootItem), std::move(error));
    });
}

void AppDelegate::finishInternalConnect(const std::shared_ptr<AccountInfo>& info, std::shared_ptr<StorageItem> rootItem,
                                        std::optional<StorageError> error)
{
    // A failure always carries an error, a network error when the account gave none.
    if (!rootItem)
        error = errorOf(error);
    info->internalStorageState = rootItem ? AccountState::connected : AccountState::disconnected;
    info->internalStorageItem = rootItem;
    // Stamped even on failure, although it is only read while the state is connected.
    info->internalStorageLastUseTime = m_clock();
    callAll(info->internalStorageCompletions, rootItem, error);
}
