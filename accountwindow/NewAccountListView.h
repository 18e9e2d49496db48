// The list of the account kinds a user can add, shown in the account window's
// new-account mode: Zephra, Amazon S3 and S3-compatible, one NewAccountListCellView
// row each. The add button of a row, or a double click on it, hands the row's creator
// to the owner. The rows never change; the creators are made by the list, live with
// it and are compared by identity.
//
// The owner (the account window controller) outlives the list, which is a child of
// its view. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "accountwindow/NewAccountListCellView.h"
#include "accountwindow/NewAccountListViewAccessor.h"
#include "lib/view/TableViewBase.h"

class NewAccountListView : public TableViewBase<NewAccountListCellView> {
public:
    static constexpr double ROW_HEIGHT = 45.0;

    explicit NewAccountListView(NewAccountListViewAccessor* accessor, QWidget* parent = nullptr);

    NewAccountListViewAccessor* accessor() const { return m_accessor; }
    // One per row, in row order.
    const std::vector<std::shared_ptr<AccountCreator>>& accountCreators() const { return m_accountCreators; }

    // Selects the row of this very creator object; nothing for any other object, even
    // of the same kind.
    void selectCreator(const AccountCreator* creator);
    bool isCreatorSelected(const AccountCreator* creator) const;

    // The list's hooks.
    int numberOfRows() override { return int(m_accountCreators.size()); }
    std::optional<double> rowHeight(int) override { return ROW_HEIGHT; }
    void doubleClicked(int row) override;
    TableRowData rowData(int row) override;

protected:
    void makeCellView(NewAccountListCellView& cell, int row, const TableColumn* column) override;

private:
    std::optional<int> rowOfCreator(const AccountCreator* creator) const;

    const std::vector<std::shared_ptr<AccountCreator>> m_accountCreators;
    NewAccountListViewAccessor* m_accessor;
};
