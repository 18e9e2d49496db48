// The base of every list: a widget holding one TableViewBaseTableView with a single
// column of cells, answering the table's calls itself and reducing them to a few
// hooks a list overrides: the row count, a row's height, filling a cell, a double
// click, Ctrl+Delete, dragging rows out of and onto the list, and what the table's
// model keeps of a row.
//
// TableViewBase<Cell> adds the cell class: cells are reused by CELL_ID and made with
// Cell's no-argument constructor when none waits. A list sets m_dndSourceTypes in its
// constructor to let rows be dragged out, and adjusts m_tableView (columns, header,
// selection mode, accepted drag types) as it needs. Main thread only.
#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>

#include "lib/view/PasteboardData.h"
#include "lib/view/TableViewBaseTableView.h"

class TableViewBaseCore : public QWidget, public TableViewBaseDelegate, protected TableViewBaseDataSource {
public:
    static constexpr const char* CELL_ID = "cellID";
    static constexpr const char* ROW_VIEW_ID = "RowViewID";

    explicit TableViewBaseCore(QWidget* parent = nullptr);

    TableViewBaseTableView* tableView() const { return m_tableView; }

    // The hooks, with the base's behaviour.
    virtual int numberOfRows() { return 0; }
    // None: the table's default height.
    virtual std::optional<double> rowHeight(int) { return std::nullopt; }
    virtual void doubleClicked(int) {}
    // Ctrl+Delete; true when handled, else the event goes on to the parent.
    virtual bool keyDown() { return false; }
    // The drag data of the rows, by pasteboard type; none: no drag.
    virtual std::optional<PasteboardItems> dragItems(const IndexSet&, const QStringList&) { return std::nullopt; }
    virtual void draggingWillBegin(const IndexSet&) {}
    virtual void draggingSessionEnded(const QMimeData&, Qt::DropAction) {}
    // Drop target hooks: the row under the pointer, none where there is no row.
    virtual Qt::DropAction draggingEntered(const QMimeData&, std::optional<int>) { return Qt::IgnoreAction; }
    virtual Qt::DropAction draggingUpdated(const QMimeData&, std::optional<int>) { return Qt::IgnoreAction; }
    virtual void draggingExited(const QMimeData*) {}
    virtual bool prepareForDragOperation(const QMimeData&, int) { return false; }
    virtual bool performDragOperation(const QMimeData&, int) { return false; }
    virtual void concludeDragOperation(const QMimeData&, int) {}
    virtual void draggingEnded(const QMimeData*, std::optional<int>) {}
    // What the table's model keeps of a row (texts for display and accessibility, raw
    // values for sorting and painting), asked on a reload, for inserted rows and for
    // reloaded rows; by column. None by default.
    virtual TableRowData rowData(int) { return {}; }

    // TableViewBaseDelegate: the menu source and drop target of the table.
    QMenu* menu(TableViewBaseTableView& table) override;
    Qt::DropAction draggingEntered(const DraggingInfo& info) override;
    Qt::DropAction draggingUpdated(const DraggingInfo& info) override;
    void draggingExited(const DraggingInfo* info) override;
    bool prepareForDragOperation(const DraggingInfo& info) override;
    bool performDragOperation(const DraggingInfo& info) override;
    void concludeDragOperation(const DraggingInfo* info) override;
    void draggingEnded(const DraggingInfo* info) override;

    // The table's double action: with exactly one selected row, doubleClicked(row).
    void doubleClickedTableView(TableViewBaseTableView& table) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

    // Makes (or reuses) the cell of a row and fills it.
    virtual QWidget* makeCell(const TableColumn* column, int row) = 0;

    // TableViewBaseDataSource.
    int numberOfRowsInTableView(TableViewBaseTableView& table) override;
    std::optional<double> heightOfRow(TableViewBaseTableView& table, int row) override;
    TableRowData dataOfRow(TableViewBaseTableView& table, int row) override;
    QWidget* viewForTableColumn(TableViewBaseTableView& table, const TableColumn* column, int row) override;
    QWidget* rowViewForRow(TableViewBaseTableView& table, int row) override;
    void selectionDidChange(TableViewBaseTableView& table) override;
    QMimeData* writeRows(TableViewBaseTableView& table, const IndexSet& rows) override;
    void draggingSessionWillBegin(TableViewBaseTableView& table, const IndexSet& rows) override;
    void draggingSessionEnded(TableViewBaseTableView& table, const QMimeData& pasteboard, Qt::DropAction operation) override;

    TableViewBaseTableView* m_tableView = nullptr;  // a child widget, from construction on
    std::optional<QStringList> m_dndSourceTypes;

private:
    void setUpTableView();
    std::optional<int> rowUnderDrag(const DraggingInfo& info) const;
};

template <class Cell>
class TableViewBase : public TableViewBaseCore {
public:
    explicit TableViewBase(QWidget* parent = nullptr) : TableViewBaseCore(parent) {}

    // The cell shown for the row in column 0; none when the row has none in sight.
    Cell* cell(int row) const { return dynamic_cast<Cell*>(m_tableView->viewAtColumn(0, row, false)); }

protected:
    // Fills a cell about to be shown, new or reused.
    virtual void makeCellView(Cell&, int, const TableColumn*) {}

    QWidget* makeCell(const TableColumn* column, int row) override
    {
        Cell* cell = dynamic_cast<Cell*>(m_tableView->makeViewWithIdentifier(CELL_ID));
        if (!cell) {
            cell = new Cell();
            cell->setObjectName(CELL_ID);
        }
        makeCellView(*cell, row, column);
        return cell;
    }
};
