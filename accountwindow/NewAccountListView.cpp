#include "accountwindow/NewAccountListView.h"

#include "account/AccountRecords.h"

NewAccountListView::NewAccountListView(NewAccountListViewAccessor* accessor, QWidget* parent)
    : TableViewBase(parent), m_accountCreators(AccountRecords::newAccountCreators()), m_accessor(accessor)
{
    m_tableView->reloadData();
}

std::optional<int> NewAccountListView::rowOfCreator(const AccountCreator* creator) const
{
    for (size_t row = 0; row < m_accountCreators.size(); ++row)
        if (creator && m_accountCreators[row].get() == creator)
            return int(row);
    return std::nullopt;
}

void NewAccountListView::selectCreator(const AccountCreator* creator)
{
    if (const auto row = rowOfCreator(creator))
        m_tableView->selectRowIndexes({*row}, false);
}

bool NewAccountListView::isCreatorSelected(const AccountCreator* creator) const
{
    const auto row = rowOfCreator(creator);
    return row && *row == m_tableView->selectedRow();
}

void NewAccountListView::doubleClicked(int row)
{
    if (m_accessor && row >= 0 && row < numberOfRows())
        m_accessor->beginCreateAccount(m_accountCreators[size_t(row)]);
}

TableRowData NewAccountListView::rowData(int row)
{
    if (row < 0 || row >= numberOfRows())
        return {};
    return {{QString::fromStdString(m_accountCreators[size_t(row)]->typeName()), {}}};
}

void NewAccountListView::makeCellView(NewAccountListCellView& cell, int row, const TableColumn*)
{
    cell.set(this, row >= 0 && row < numberOfRows() ? m_accountCreators[size_t(row)] : nullptr);
}
