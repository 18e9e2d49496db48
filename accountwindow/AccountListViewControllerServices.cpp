// The account window's own decisions behind its lists and the history store: the pass
// code before an account's form, the confirmations before removals, opening a history
// entry and following the store's changes in the history list.
#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "account/AccountPassCode.h"
#include "account/PassCodeInputViewController.h"
#include "accountwindow/AccountListViewController.h"
#include "accountwindow/Workspace.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/ViewUtil.h"

namespace {

QString text(StringID id, const StringManager::Replacements& replacements = {})
{
    return QString::fromStdString(
        StringManager::shared().string(SystemInfos::effectiveLanguage(), id, replacements));
}

}  // namespace

void AccountListViewController::editAccount(std::shared_ptr<Account> account)
{
    if (!account)
        return;
    if (!AccountPassCode::hasPassCode(*account)) {
        showEditView(account);
        return;
    }
    auto* sheet = new PassCodeInputViewController(
        [account](std::optional<std::string> entry) {
            return !entry || AccountPassCode::verify(*entry, account->encodedPassCode().value_or(""), *account);
        },
        [self = QPointer<AccountListViewController>(this), account](bool verified) {
            // showEditView opens the form only over the account list: the window may
            // have gone to history while the sheet was open.
            if (verified && self)
                self->showEditView(account);
        });
    sheet->presentAsSheet(this);
}

void AccountListViewController::confirmRemoveAccount(std::shared_ptr<Account> account,
                                                     std::function<void(bool)> completion)
{
    if (!account || m_closed)
        return;
    const QString message =
        text(StringID::confirmRemoveAccount, {{"@ACCOUNT", account->typeName() + "\n" + account->displayName()}});
    ViewUtil::showConfirmSheet(message, this, [completion = std::move(completion)](bool ok) {
        if (completion)
            completion(ok);
    });
}

void AccountListViewController::removeHistories(const std::vector<std::string>& ids)
{
    if (ids.empty() || m_closed)
        return;
    const StringID id = ids.size() == 1 ? StringID::confirmRemoveHistory : StringID::confirmRemoveHistories;
    ViewUtil::showConfirmSheet(text(id), this, [self = QPointer<AccountListViewController>(this), ids](bool ok) {
        if (!ok || !self)
            return;
        if (auto application = self->m_application.lock())
            application->removeHistories(ids);
    });
}

void AccountListViewController::openHistory(std::shared_ptr<History> history)
{
    if (!history)
        return;
    const auto account = accountOfHistory(history->accountID);
    if (!account)
        return;
    switch (history->action) {
    case History::Action::download:
        // Shown in the file manager; the downloaded file itself is never opened.
        if (history->localPath && !history->localPath->empty()) {
            const std::string& path = *history->localPath;
            Workspace::shared().selectFile(path, std::filesystem::path(path).parent_path().string());
        }
        break;
    case History::Action::upload:
        if (auto application = m_application.lock())
            application->openAccount(account, history->remotePath, false, {});
        break;
    case History::Action::delete_:
    case History::Action::message:
        break;
    }
}

void AccountListViewController::historyStoreDidReload(HistoryStore&)
{
    m_historyListView->tableView()->reloadData();
    updateRemoveAllButton();
}

void AccountListViewController::historyStoreDidUpdate(HistoryStore&, const std::shared_ptr<History>& history)
{
    if (history)
        m_historyListView->refreshHistory(*history);
}

void AccountListViewController::historyStoreDidInsert(HistoryStore&, const std::vector<int>& indexes)
{
    m_historyListView->tableView()->insertRows(IndexSet(indexes.begin(), indexes.end()),
                                               TableViewBaseTableView::RowAnimation::fade);
    updateRemoveAllButton();
}

void AccountListViewController::historyStoreDidRemove(HistoryStore&, const std::vector<int>& indexes)
{
    m_historyListView->tableView()->removeRows(IndexSet(indexes.begin(), indexes.end()),
                                               TableViewBaseTableView::RowAnimation::fade);
    updateRemoveAllButton();
}
