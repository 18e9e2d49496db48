// The list of the account window's history mode: one HistoryListCellView row per
// history entry, in the owner's order (newest first), several selectable at a time.
// Double click opens an entry; Ctrl+Delete, a row's remove button and a drag that ends
// with a delete operation ask to remove the selected entries.
//
// The list keeps no copy of the entries: each operation reads the owner's entries
// again. The owner changes the table itself (insertRows, removeRows, reloadData on
// tableView()) after its entries changed. Entries given from outside are found by
// identity, selectHistory by History::id(); the first match counts.
//
// The owner (the account window controller) outlives the list, which is a child of
// its view; with no owner the list has no rows and does nothing. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accountwindow/HistoryListCellView.h"
#include "accountwindow/HistoryListViewAccessor.h"
#include "lib/view/TableViewBase.h"

class HistoryListView : public TableViewBase<HistoryListCellView> {
public:
    static constexpr double ROW_HEIGHT = 64.0;
    // The delete operation a drag may end with. Qt names no such action and no Linux
    // drop target answers it, so no drag of the rows ends with it here.
    static constexpr Qt::DropAction DRAG_OPERATION_DELETE = Qt::DropAction(32);

    explicit HistoryListView(HistoryListViewAccessor* accessor, QWidget* parent = nullptr);

    // The private drag type of the rows: the bundle identifier and
    // "-history_dnd_internal-clipboardtype"; it carries the dragged entries' ids.
    const QString DND_INTERNAL_TYPE;

    HistoryListViewAccessor* accessor() const { return m_accessor; }

    // Selects the row of the first entry with that id alone, scrolling it into view
    // when asked; false, with the selection kept, when no entry has it.
    bool selectHistory(const std::string& id, bool scrolls);
    // Makes the entry's row read its thumbnail again at its next drawing; only a row
    // on screen has anything to redraw, so no cell is made for one out of sight.
    void refreshHistory(const History& history);
    bool isHistorySelected(const History& history) const;
    // Asks the owner to remove the selected entries; nothing when none is selected.
    virtual void removeSelectedHistories();

    // The list's hooks.
    int numberOfRows() override;
    std::optional<double> rowHeight(int row) override;
    void doubleClicked(int row) override;
    bool keyDown() override;
    std::optional<PasteboardItems> dragItems(const IndexSet& rows, const QStringList& types) override;
    void draggingSessionEnded(const QMimeData& pasteboard, Qt::DropAction operation) override;

protected:
    void makeCellView(HistoryListCellView& cell, int row, const TableColumn* column) override;

private:
    std::vector<std::shared_ptr<History>> histories() const;

    HistoryListViewAccessor* m_accessor;
};
