#include "accountwindow/AccountListView.h"

#include <QMimeData>
#include <QPointer>
#include <algorithm>

#include "lib/Constants.h"

namespace {

std::optional<int> indexOf(const std::vector<std::shared_ptr<Account>>& accounts, const Account* account)
{
    const auto found = std::find_if(accounts.begin(), accounts.end(),
                                    [&](const std::shared_ptr<Account>& candidate) { return candidate.get() == account; });
    return found == accounts.end() ? std::nullopt : std::optional<int>(int(found - accounts.begin()));
}

}  // namespace

AccountListView::AccountListView(AccountListViewAccessor* accessor, QWidget* parent)
    : TableViewBase(parent)
    , DND_INTERNAL_TYPE(QString(applicationBundleIdentifier) + "-account_dnd_internal-clipboardtype")
    , m_accessor(accessor)
{
    m_dndSourceTypes = QStringList{DND_INTERNAL_TYPE};
    m_tableView->setDraggingSourceOperationMask(Qt::MoveAction, false);
    m_tableView->registerForDraggedTypes({DND_INTERNAL_TYPE});
    m_tableView->reloadData();
}

std::vector<std::shared_ptr<Account>> AccountListView::rows() const
{
    if (m_draggingAccounts)
        return *m_draggingAccounts;
    return m_accessor ? m_accessor->accounts() : std::vector<std::shared_ptr<Account>>{};
}

std::optional<int> AccountListView::rowOfAccount(const Account& account) const
{
    const auto accounts = rows();
    for (size_t row = 0; row < accounts.size(); ++row)
        if (accounts[row]->id() == account.id())
            return int(row);
    return std::nullopt;
}

void AccountListView::selectAccount(const Account& account)
{
    if (const auto row = rowOfAccount(account))
        m_tableView->selectRowIndexes({*row}, false);
}

bool AccountListView::isAccountSelected(const Account& account) const
{
    const auto row = rowOfAccount(account);
    return row && *row == m_tableView->selectedRow();
}

void AccountListView::confirmRemove(std::shared_ptr<Account> account)
{
    if (!m_accessor || !account)
        return;
    QPointer<AccountListView> list(this);
    m_accessor->confirmRemoveAccount(account, [list, account](bool confirmed) {
        if (confirmed && list && list->m_accessor)
            list->m_accessor->removeAccount(account);
    });
}

int AccountListView::numberOfRows() { return m_accessor ? int(rows().size()) : 0; }

std::optional<double> AccountListView::rowHeight(int) { return ROW_HEIGHT; }

void AccountListView::makeCellView(AccountListCellView& cell, int row, const TableColumn*)
{
    const auto accounts = rows();
    cell.set(this, row >= 0 && row < int(accounts.size()) ? accounts[size_t(row)] : nullptr);
}

TableRowData AccountListView::rowData(int row)
{
    const auto accounts = rows();
    if (row < 0 || row >= int(accounts.size()))
        return {};
    return {{QString::fromStdString(accounts[size_t(row)]->displayName()), {}}};
}

void AccountListView::doubleClicked(int row)
{
    const auto accounts = rows();
    if (m_accessor && row >= 0 && row < int(accounts.size()))
        m_accessor->openAccount(accounts[size_t(row)]);
}

bool AccountListView::keyDown()
{
    const auto accounts = rows();
    const int row = m_tableView->selectedRow();
    if (row >= 0 && row < int(accounts.size()))
        confirmRemove(accounts[size_t(row)]);
    return true;
}

// Dragging.

std::optional<PasteboardItems> AccountListView::dragItems(const IndexSet& indexes, const QStringList&)
{
    const auto accounts = rows();
    QStringList ids;
    for (int row : indexes)
        if (row >= 0 && row < int(accounts.size()))
            ids << QString::fromStdString(accounts[size_t(row)]->id());
    if (ids.isEmpty())
        return std::nullopt;
    return PasteboardItems{{DND_INTERNAL_TYPE, ids}};
}

void AccountListView::draggingWillBegin(const IndexSet& indexes)
{
    m_draggingAccounts.reset();
    m_draggingAccount.reset();
    if (!m_accessor || indexes.empty())
        return;
    auto accounts = m_accessor->accounts();
    const int first = *indexes.begin();
    if (first < 0 || first >= int(accounts.size()))
        return;
    m_draggingAccount = accounts[size_t(first)];
    m_draggingAccounts = std::move(accounts);
}

void AccountListView::draggingSessionEnded(const QMimeData&, Qt::DropAction)
{
    m_draggingAccounts.reset();
    m_draggingAccount.reset();
    m_tableView->reloadData();
}

bool AccountListView::acceptsDrop(const QMimeData& pasteboard, std::optional<int> row) const
{
    // Only this list writes the type, so a drag of it that began elsewhere is refused.
    if (!m_draggingAccounts || !m_draggingAccount || !row)
        return false;
    const auto ids = propertyList(pasteboard, DND_INTERNAL_TYPE);
    return ids && ids->size() == 1 && *row >= 0 && *row < int(m_draggingAccounts->size());
}

Qt::DropAction AccountListView::dragPosition(const QMimeData& pasteboard, std::optional<int> row)
{
    if (acceptsDrop(pasteboard, row)) {
        moveDraggingAccount(*row);
        return Qt::MoveAction;
    }
    moveDraggingAccountBack();
    return Qt::IgnoreAction;
}

Qt::DropAction AccountListView::draggingEntered(const QMimeData& pasteboard, std::optional<int> row)
{
    return dragPosition(pasteboard, row);
}

Qt::DropAction AccountListView::draggingUpdated(const QMimeData& pasteboard, std::optional<int> row)
{
    return dragPosition(pasteboard, row);
}

void AccountListView::draggingExited(const QMimeData*) { moveDraggingAccountBack(); }

bool AccountListView::prepareForDragOperation(const QMimeData& pasteboard, int row) { return acceptsDrop(pasteboard, row); }

bool AccountListView::performDragOperation(const QMimeData& pasteboard, int row) { return acceptsDrop(pasteboard, row); }

void AccountListView::concludeDragOperation(const QMimeData& pasteboard, int row)
{
    if (m_accessor && acceptsDrop(pasteboard, row))
        m_accessor->reorderAccounts(*m_draggingAccounts);
}

void AccountListView::moveDraggingAccount(int target)
{
    if (!m_draggingAccounts || !m_draggingAccount)
        return;
    auto& accounts = *m_draggingAccounts;
    const auto current = indexOf(accounts, m_draggingAccount.get());
    if (!current || *current == target || target < 0 || target >= int(accounts.size()))
        return;
    // Down: insert behind the target first, then remove; up: remove first, then insert.
    if (*current < target) {
        accounts.insert(accounts.begin() + target + 1, m_draggingAccount);
        accounts.erase(accounts.begin() + *current);
    } else {
        accounts.erase(accounts.begin() + *current);
        accounts.insert(accounts.begin() + target, m_draggingAccount);
    }
    m_tableView->moveRow(*current, target);
}

void AccountListView::moveDraggingAccountBack()
{
    if (!m_accessor || !m_draggingAccount)
        return;
    if (const auto stored = indexOf(m_accessor->accounts(), m_draggingAccount.get()))
        moveDraggingAccount(*stored);
}
