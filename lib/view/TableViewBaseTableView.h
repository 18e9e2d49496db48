// The table inside every list (TableViewBase): a QTableView whose rows are shown by
// row views (TableRowView: background, selection, separator line) holding one cell
// widget per column. Only the rows in sight have views; views that scroll out go to
// pools keyed by their identifier (objectName) and come back through
// makeViewWithIdentifier, so a long list builds about as many cells as fit on screen.
//
// Rows are selected whole, one at a time unless a list allows more
// (setSelectionMode). The rows are the model's own snapshot (TableViewBaseModel): they
// change only through reloadData, insertRows, removeRows, moveRow and reloadRows, so an
// owner changes its data first and then tells the table. Each asks the data source
// only about the rows it names (a reload about every row); the cells already shown
// for other rows stay as they are and only move. Insertions and removals may fade
// (TableRowFade); the rows change at once all the same.
//
// Ownership: the owning list (TableViewBase) creates the table as its child and
// answers its data-source and delegate calls; the two raw back-pointers stay valid for
// the table's whole life. Main thread only.
#pragma once

#include <QPointer>
#include <QTableView>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "lib/view/TableViewBaseModel.h"

class QMenu;
class QMimeData;
class TableRowFade;
class TableViewBaseTableView;

using IndexSet = std::set<int>;

// A drag over the table: its data, where the pointer is (viewport coordinates; off
// the rows after the drag left) and what the source allows.
struct DraggingInfo {
    const QMimeData* pasteboard = nullptr;
    QPoint location{-1, -1};
    Qt::DropActions sourceOperations;
};

// How the table reaches its owner for the context menu and as a drop target.
class TableViewBaseDelegate {
public:
    virtual ~TableViewBaseDelegate() = default;
    virtual QMenu* menu(TableViewBaseTableView& table) = 0;
    virtual Qt::DropAction draggingEntered(const DraggingInfo& info) = 0;
    virtual Qt::DropAction draggingUpdated(const DraggingInfo& info) = 0;
    virtual void draggingExited(const DraggingInfo* info) = 0;
    virtual bool prepareForDragOperation(const DraggingInfo& info) = 0;
    virtual bool performDragOperation(const DraggingInfo& info) = 0;
    virtual void concludeDragOperation(const DraggingInfo* info) = 0;
    virtual void draggingEnded(const DraggingInfo* info) = 0;
};

// The table's data source: rows, heights, views, and the drag source.
class TableViewBaseDataSource {
public:
    virtual ~TableViewBaseDataSource() = default;
    virtual int numberOfRowsInTableView(TableViewBaseTableView& table) = 0;
    virtual std::optional<double> heightOfRow(TableViewBaseTableView& table, int row) = 0;
    // What the model keeps of a row: its cells' texts and raw values.
    virtual TableRowData dataOfRow(TableViewBaseTableView& table, int row) = 0;
    // The cell for a row in a column, or null. The table takes ownership.
    virtual QWidget* viewForTableColumn(TableViewBaseTableView& table, const TableColumn* column, int row) = 0;
    virtual QWidget* rowViewForRow(TableViewBaseTableView& table, int row) = 0;
    virtual void selectionDidChange(TableViewBaseTableView& table) = 0;
    // The drag data of the rows (the caller owns it), or null: no drag starts.
    virtual QMimeData* writeRows(TableViewBaseTableView& table, const IndexSet& rows) = 0;
    virtual void draggingSessionWillBegin(TableViewBaseTableView& table, const IndexSet& rows) = 0;
    virtual void draggingSessionEnded(TableViewBaseTableView& table, const QMimeData& pasteboard, Qt::DropAction operation) = 0;
    // The table's double action.
    virtual void doubleClickedTableView(TableViewBaseTableView& table) = 0;
};

class TableViewBaseTableView : public QTableView {
    Q_OBJECT
public:
    // One row's background, selection colour and separator line; the row's cells
    // are its children.
    class TableRowView : public QWidget {
    public:
        explicit TableRowView(TableViewBaseTableView* tableView);
        int row() const { return m_row; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        friend class TableViewBaseTableView;
        QPointer<TableViewBaseTableView> m_tableView;
        int m_row = -1;
    };

    TableViewBaseTableView(TableViewBaseDelegate* delegate, TableViewBaseDataSource* dataSource, QWidget* parent);
    ~TableViewBaseTableView() override;

    // Rows draw a light grey separator line; true by default.
    bool isBordered() const { return m_isBordered; }
    void setBordered(bool bordered);

    // Columns, in order; the pointers stay valid while the table lives.
    TableColumn* addTableColumn(const QString& identifier, int width = -1);
    const std::vector<std::unique_ptr<TableColumn>>& tableColumns() const { return m_columns; }
    int columnIndex(const TableColumn* column) const;
    void setColumnTitle(TableColumn* column, const QString& title);
    void setHeaderVisible(bool visible);

    // Rows as the table knows them.
    int numberOfRows() const;
    // Asks for every row again.
    void reloadData();
    // Asks for the data of these rows again and fills their shown cells again.
    void reloadRows(const IndexSet& rows);
    // How rows come and go: at once, or fading in and out.
    enum class RowAnimation { none, fade };
    // Asks for the new rows only.
    void insertRows(int row, int count, RowAnimation animation = RowAnimation::none);
    void removeRows(int row, int count, RowAnimation animation = RowAnimation::none);
    // Rows at these places, as runs: the places in the new list for an insertion, in
    // the old one for a removal. A fade of several runs is one fade.
    void insertRows(const IndexSet& rows, RowAnimation animation = RowAnimation::none);
    void removeRows(const IndexSet& rows, RowAnimation animation = RowAnimation::none);
    void moveRow(int from, int to);
    // Asks for the heights of every row, or of these rows, again.
    void noteHeightOfRowsChanged();
    void noteHeightOfRowsChanged(const IndexSet& rows);

    // The most recently selected row, or -1.
    int selectedRow() const;
    IndexSet selectedRowIndexes() const;
    void selectRowIndexes(const IndexSet& rows, bool extend);
    void deselectAll();
    void scrollRowToVisible(int row);

    // The row at a point of the viewport, or -1.
    int rowAtPoint(const QPoint& point) const;
    // The shown cell or row view of a row; with make, one is made for a row out of sight
    // too (it stays until the next layout).
    QWidget* viewAtColumn(int column, int row, bool make) const;
    TableRowView* rowViewAtRow(int row, bool make) const;
    // A view put aside with this identifier, taken out of its pool; null when none waits.
    QWidget* makeViewWithIdentifier(const QString& identifier);

    // Drop target: the pasteboard types the table accepts.
    void registerForDraggedTypes(const QStringList& types);
    const QStringList& registeredDraggedTypes() const { return m_draggedTypes; }
    // Drag source: what a drag out of the table offers.
    void setDraggingSourceOperationMask(Qt::DropActions operations, bool local);

    // The drag data that a drag of these rows would carry (null: no drag).
    QMimeData* writeRows(const IndexSet& rows);

    TableRowFade* rowFade() const { return m_fade; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    struct ShownRow {
        TableRowView* rowView = nullptr;
        std::vector<QWidget*> cells;  // by column; null where the column has no cell
    };

    void layoutRows();
    void recycleRow(ShownRow& shown);
    void recycleAll();
    void recycle(QWidget* view);
    ShownRow makeRow(int row) const;
    void placeRow(int row, ShownRow& shown) const;
    std::optional<int> askHeight(int row);
    TableRowSnapshot snapshot(int row);
    // Sets the sections of these rows to the heights the model keeps.
    void applyRowHeights(int first, int last);
    void applyRowHeights(const std::vector<int>& rows);
    // Renumbers the shown rows from `first` on by `delta`.
    void shiftShown(int first, int delta);
    // Before these rows leave: the fade's picture from the first of them in sight.
    void fadeOutRows(const std::vector<std::pair<int, int>>& runs);
    DraggingInfo draggingInfo(const QDropEvent& event) const;
    bool acceptsDrag(const QMimeData* data) const;

    TableViewBaseDelegate* m_delegate;
    TableViewBaseDataSource* m_dataSource;
    bool m_isBordered = true;
    std::vector<std::unique_ptr<TableColumn>> m_columns;
    TableViewBaseModel* m_model;  // a child object
    TableRowFade* m_fade;         // a child widget over the viewport
    // Rows in sight and their views; mutable because looking a view up with make
    // places it.
    mutable std::map<int, ShownRow> m_shown;
    std::multimap<QString, QPointer<QWidget>> m_pool;
    bool m_inLayout = false;
    QStringList m_draggedTypes;
    Qt::DropActions m_localOperations = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    Qt::DropActions m_externalOperations = Qt::CopyAction;
    QPointer<const QMimeData> m_dragData;  // the drag over the table, between enter and leave/drop
    Qt::DropAction m_dragOperation = Qt::IgnoreAction;
};
