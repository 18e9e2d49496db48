// The list of accounts in the account window's account mode: one AccountListCellView
// row per account, in the owner's order. Double click opens an account, Ctrl+Delete
// asks to remove the selected one, and a row dragged up or down moves while the
// pointer moves; the new order goes to the owner on the drop.
//
// Rows: while a drag that began here is under way, the working copy of the order;
// otherwise the owner's accounts, read again at every use. The owner changes the
// table itself (insertRows, removeRows, reloadRows, reloadData on tableView()) after
// changing its accounts. Accounts given from outside are found among the rows by
// Account::id(); the dragged account by identity.
//
// The owner (the account window controller) outlives the list, which is a child of
// its view; with no owner the list has no rows and does nothing. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "accountwindow/AccountListCellView.h"
#include "accountwindow/AccountListViewAccessor.h"
#include "lib/view/TableViewBase.h"

class AccountListView : public TableViewBase<AccountListCellView> {
public:
    static constexpr double ROW_HEIGHT = 42.0;

    explicit AccountListView(AccountListViewAccessor* accessor, QWidget* parent = nullptr);

    // The private drag type of the rows: the bundle identifier and
    // "-account_dnd_internal-clipboardtype"; it carries the dragged account's id.
    const QString DND_INTERNAL_TYPE;

    AccountListViewAccessor* accessor() const { return m_accessor; }
    // The accounts the rows show now.
    std::vector<std::shared_ptr<Account>> rows() const;

    // Selects the first row of the account with the same id; nothing when none has it.
    void selectAccount(const Account& account);
    // The selected row is the first row of the account with the same id.
    bool isAccountSelected(const Account& account) const;
    // Asks the owner to confirm, and removes the account only on a confirmed answer.
    void confirmRemove(std::shared_ptr<Account> account);

    // The list's hooks.
    int numberOfRows() override;
    std::optional<double> rowHeight(int row) override;
    void doubleClicked(int row) override;
    bool keyDown() override;
    TableRowData rowData(int row) override;
    std::optional<PasteboardItems> dragItems(const IndexSet& rows, const QStringList& types) override;
    void draggingWillBegin(const IndexSet& rows) override;
    void draggingSessionEnded(const QMimeData& pasteboard, Qt::DropAction operation) override;
    Qt::DropAction draggingEntered(const QMimeData& pasteboard, std::optional<int> row) override;
    Qt::DropAction draggingUpdated(const QMimeData& pasteboard, std::optional<int> row) override;
    void draggingExited(const QMimeData* pasteboard) override;
    bool prepareForDragOperation(const QMimeData& pasteboard, int row) override;
    bool performDragOperation(const QMimeData& pasteboard, int row) override;
    void concludeDragOperation(const QMimeData& pasteboard, int row) override;
    void draggingEnded(const QMimeData*, std::optional<int>) override {}

protected:
    void makeCellView(AccountListCellView& cell, int row, const TableColumn* column) override;

private:
    // One dragged id, over a row, of a drag that began in this list.
    bool acceptsDrop(const QMimeData& pasteboard, std::optional<int> row) const;
    Qt::DropAction dragPosition(const QMimeData& pasteboard, std::optional<int> row);
    // Moves the dragged account to `target` in the working copy and in the table.
    void moveDraggingAccount(int target);
    // Puts the dragged account back at its place in the owner's order.
    void moveDraggingAccountBack();
    std::optional<int> rowOfAccount(const Account& account) const;

    AccountListViewAccessor* m_accessor;
    std::optional<std::vector<std::shared_ptr<Account>>> m_draggingAccounts;
    std::shared_ptr<Account> m_draggingAccount;
};
