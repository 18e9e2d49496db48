#include "lib/view/TableViewBase.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QVBoxLayout>

TableViewBaseCore::TableViewBaseCore(QWidget* parent) : QWidget(parent) { setUpTableView(); }

void TableViewBaseCore::setUpTableView()
{
    m_tableView = new TableViewBaseTableView(this, this, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_tableView->addTableColumn(CELL_ID);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TableViewBaseCore::doubleClickedTableView(TableViewBaseTableView& table)
{
    const IndexSet rows = table.selectedRowIndexes();
    if (rows.size() == 1)
        doubleClicked(*rows.begin());
}

void TableViewBaseCore::keyPressEvent(QKeyEvent* event)
{
    // Ctrl stands for Command; the keypad flag that Delete may carry does not count.
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_Delete && keyDown()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

int TableViewBaseCore::numberOfRowsInTableView(TableViewBaseTableView&) { return numberOfRows(); }

std::optional<double> TableViewBaseCore::heightOfRow(TableViewBaseTableView&, int row) { return rowHeight(row); }

TableRowData TableViewBaseCore::dataOfRow(TableViewBaseTableView&, int row) { return rowData(row); }

QWidget* TableViewBaseCore::viewForTableColumn(TableViewBaseTableView&, const TableColumn* column, int row)
{
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    return makeCell(column, row);
}

QWidget* TableViewBaseCore::rowViewForRow(TableViewBaseTableView& table, int)
{
    if (auto* rowView = dynamic_cast<TableViewBaseTableView::TableRowView*>(table.makeViewWithIdentifier(ROW_VIEW_ID)))
        return rowView;
    auto* rowView = new TableViewBaseTableView::TableRowView(&table);
    rowView->setObjectName(ROW_VIEW_ID);
    return rowView;
}

void TableViewBaseCore::selectionDidChange(TableViewBaseTableView&) {}

QMimeData* TableViewBaseCore::writeRows(TableViewBaseTableView&, const IndexSet& rows)
{
    if (!m_dndSourceTypes)
        return nullptr;
    const auto items = dragItems(rows, *m_dndSourceTypes);
    if (!items)
        return nullptr;
    return makeMimeData(*items);
}

void TableViewBaseCore::draggingSessionWillBegin(TableViewBaseTableView&, const IndexSet& rows) { draggingWillBegin(rows); }

void TableViewBaseCore::draggingSessionEnded(TableViewBaseTableView&, const QMimeData& pasteboard, Qt::DropAction operation)
{
    draggingSessionEnded(pasteboard, operation);
}

QMenu* TableViewBaseCore::menu(TableViewBaseTableView&) { return nullptr; }

std::optional<int> TableViewBaseCore::rowUnderDrag(const DraggingInfo& info) const
{
    const int row = m_tableView->rowAtPoint(info.location);
    return row >= 0 ? std::optional<int>(row) : std::nullopt;
}

Qt::DropAction TableViewBaseCore::draggingEntered(const DraggingInfo& info)
{
    return draggingEntered(*info.pasteboard, rowUnderDrag(info));
}

Qt::DropAction TableViewBaseCore::draggingUpdated(const DraggingInfo& info)
{
    return draggingUpdated(*info.pasteboard, rowUnderDrag(info));
}

void TableViewBaseCore::draggingExited(const DraggingInfo* info) { draggingExited(info ? info->pasteboard : nullptr); }

bool TableViewBaseCore::prepareForDragOperation(const DraggingInfo& info)
{
    const auto row = rowUnderDrag(info);
    return row && prepareForDragOperation(*info.pasteboard, *row);
}

bool TableViewBaseCore::performDragOperation(const DraggingInfo& info)
{
    const auto row = rowUnderDrag(info);
    return row && performDragOperation(*info.pasteboard, *row);
}

void TableViewBaseCore::concludeDragOperation(const DraggingInfo* info)
{
    if (!info)
        return;
    if (const auto row = rowUnderDrag(*info))
        concludeDragOperation(*info->pasteboard, *row);
}

void TableViewBaseCore::draggingEnded(const DraggingInfo* info)
{
    if (!info) {
        draggingEnded(nullptr, std::nullopt);
        return;
    }
    draggingEnded(info->pasteboard, rowUnderDrag(*info));
}
