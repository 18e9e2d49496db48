// Service and transfer events: stored in the history, one user notification per stored
// entry, and a click on one shows its entry in the account window.
#include "application/AppDelegate.h"
#include "accountwindow/HistoryListView.h"
#include "lib/UserNotificationCenter.h"

namespace {

// The last piece of the path; "" without one or for a path ending in "/".
std::string fileName(const std::optional<std::string>& remotePath)
{
    // "/a/b.txt" gives "b.txt", a path without a slash is returned whole, and "/a/" gives "".
    if (!remotePath)
        return {};
    const auto slash = remotePath->rfind('/');
    return slash == std::string::npos ? *remotePath : remotePath->substr(slash + 1);
}

}  // namespace

void AppDelegate::addHistories(const std::shared_ptr<Account>& account, const VellumcrateNotifies& notifies)
{
    if (!account)
        return;
    // Only the entries the store reports as added get a notification. They are still stored when
    // no notification can be delivered.
    const auto added = m_historyStore->addHistories(*account, notifies);
    const bool japanese = SystemInfos::effectiveLanguage() == Language::ja;
    for (const auto& history : added) {
        // Japanese text when the effective language is Japanese, English for any other language.
        const std::string& message = japanese ? history->message.ja : history->message.en;
        if (applicationIsTerminating)
            continue;
        const auto center = UserNotificationCenter::defaultUserNotificationCenter();
        if (!center)
            continue;
        UserNotification notification;
        notification.informativeText = fileName(history->remotePath) + " " + message;
        // The type and id are what showHistoryOfNotification reads back when the notification is
        // clicked.
        notification.userInfo = {{USER_NOTIFICATION_TYPE, USER_NOTIFICATION_TYPE_HISTORY},
                                 {USER_NOTIFICATION_HISTORY_ID, history->id()}};
        center->deliverNotification(notification);
    }
}

void AppDelegate::showHistoryOfNotification(const std::map<std::string, std::string>& userInfo)
{
    const auto type = userInfo.find(USER_NOTIFICATION_TYPE);
    if (type == userInfo.end() || type->second != USER_NOTIFICATION_TYPE_HISTORY)
        return;
    const auto id = userInfo.find(USER_NOTIFICATION_HISTORY_ID);
    if (id == userInfo.end() || !m_accountListViewController)
        return;
    // In account mode the window switches to the history list; in history mode it stays; in any
    // other mode the click is ignored.
    switch (m_accountListViewController->mode()) {
    case AccountListViewController::Mode::account:
        m_accountListViewController->setMode(AccountListViewController::Mode::history);
        break;
    case AccountListViewController::Mode::history:
        break;
    default:
        return;
    }
    // The popover is shown only when the entry was found and selected.
    if (m_accountListViewController->historyListView()->selectHistory(id->second, true) && m_popover)
        m_popover->show(true);
}
