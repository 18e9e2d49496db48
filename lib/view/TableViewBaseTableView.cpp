#include "lib/view/TableViewBaseTableView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <cmath>

#include "lib/Constants.h"
#include "lib/view/TableRowFade.h"

namespace {

// The row views and cells draw everything; the view itself paints no item, or the
// model's texts would show through cells that leave their background to the row.
class NoPaintDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
};

// Row places as (first, count) runs of neighbouring rows, lowest first; negative places
// are none.
std::vector<std::pair<int, int>> runsOf(const IndexSet& rows)
{
    std::vector<std::pair<int, int>> runs;
    for (const int row : rows) {
        if (row < 0)
            continue;
        if (!runs.empty() && runs.back().first + runs.back().second == row)
            ++runs.back().second;
        else
            runs.emplace_back(row, 1);
    }
    return runs;
}

}  // namespace

TableViewBaseTableView::TableRowView::TableRowView(TableViewBaseTableView* tableView) : m_tableView(tableView) {}

void TableViewBaseTableView::TableRowView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const bool selected = m_tableView && m_row >= 0 && m_tableView->rowViewAtRow(m_row, false) == this &&
                          m_tableView->selectionModel()->isRowSelected(m_row, {});
    painter.fillRect(event->rect(), palette().color(selected ? QPalette::Highlight : QPalette::Base));
    if (!m_tableView || m_tableView->isBordered()) {
        const double inset = 2 * DRAW_MARGIN;
        const double y = height() - 0.5;
        painter.setPen(QColor(Qt::lightGray));
        painter.drawLine(QPointF(inset, y), QPointF(width() - inset, y));
    }
}

TableViewBaseTableView::TableViewBaseTableView(TableViewBaseDelegate* delegate, TableViewBaseDataSource* dataSource,
                                               QWidget* parent)
    : QTableView(parent), m_delegate(delegate), m_dataSource(dataSource), m_model(new TableViewBaseModel(m_columns, this))
{
    setModel(m_model);
    setItemDelegate(new NoPaintDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setShowGrid(false);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setDragEnabled(true);
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { layoutRows(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { layoutRows(); });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this] { layoutRows(); });
    m_fade = new TableRowFade(*this);
}

TableViewBaseTableView::~TableViewBaseTableView()
{
    // The views are children of the viewport and go with it; only forget them.
    m_shown.clear();
    m_pool.clear();
}

void TableViewBaseTableView::setBordered(bool bordered)
{
    m_isBordered = bordered;
    for (auto& [row, shown] : m_shown)
        shown.rowView->update();
}

TableColumn* TableViewBaseTableView::addTableColumn(const QString& identifier, int width)
{
    const int index = int(m_columns.size());
    recycleAll();
    m_model->beginAppendColumn();
    m_columns.push_back(std::make_unique<TableColumn>(TableColumn{identifier, {}}));
    m_model->endAppendColumn();
    if (width >= 0)
        setColumnWidth(index, width);
    layoutRows();
    return m_columns.back().get();
}

int TableViewBaseTableView::columnIndex(const TableColumn* column) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].get() == column)
            return int(i);
    return -1;
}

void TableViewBaseTableView::setColumnTitle(TableColumn* column, const QString& title)
{
    const int index = columnIndex(column);
    if (index < 0)
        return;
    column->title = title;
    m_model->columnTitleChanged(index);
}

void TableViewBaseTableView::setHeaderVisible(bool visible) { horizontalHeader()->setVisible(visible); }

int TableViewBaseTableView::numberOfRows() const { return m_model->rowCount(); }

std::optional<int> TableViewBaseTableView::askHeight(int row)
{
    const auto height = m_dataSource->heightOfRow(*this, row);
    return height ? std::optional<int>(std::max(1, int(std::lround(*height)))) : std::nullopt;
}

TableRowSnapshot TableViewBaseTableView::snapshot(int row)
{
    return TableRowSnapshot{m_dataSource->dataOfRow(*this, row), askHeight(row)};
}

void TableViewBaseTableView::reloadData()
{
    recycleAll();
    const int count = std::max(0, m_dataSource->numberOfRowsInTableView(*this));
    std::vector<TableRowSnapshot> rows;
    rows.reserve(size_t(count));
    for (int row = 0; row < count; ++row)
        rows.push_back(snapshot(row));
    m_model->reset(std::move(rows));
    applyRowHeights(0, count - 1);
}

void TableViewBaseTableView::reloadRows(const IndexSet& rows)
{
    for (int row : rows) {
        if (row < 0 || row >= numberOfRows())
            continue;
        m_model->update(row, m_dataSource->dataOfRow(*this, row));
        auto it = m_shown.find(row);
        if (it == m_shown.end())
            continue;
        recycleRow(it->second);
        m_shown.erase(it);
    }
    layoutRows();
}

void TableViewBaseTableView::insertRows(int row, int count, RowAnimation animation)
{
    if (count <= 0 || row < 0 || row > numberOfRows())
        return;
    std::optional<TableRowFade::Change> fade;
    if (animation == RowAnimation::fade)
        fade.emplace(*m_fade);
    std::vector<TableRowSnapshot> rows;
    rows.reserve(size_t(count));
    for (int added = row; added < row + count; ++added)
        rows.push_back(snapshot(added));
    shiftShown(row, count);
    m_model->insert(row, std::move(rows));
    applyRowHeights(row, row + count - 1);
}

void TableViewBaseTableView::insertRows(const IndexSet& rows, RowAnimation animation)
{
    std::optional<TableRowFade::Change> fade;
    if (animation == RowAnimation::fade)
        fade.emplace(*m_fade);
    // Lower runs go in first, so the higher ones land at their places.
    for (const auto& [row, count] : runsOf(rows))
        insertRows(row, count, animation);
}

void TableViewBaseTableView::removeRows(int row, int count, RowAnimation animation)
{
    if (count <= 0 || row < 0 || row + count > numberOfRows())
        return;
    if (animation == RowAnimation::fade)
        fadeOutRows({{row, count}});
    for (auto it = m_shown.lower_bound(row); it != m_shown.end() && it->first < row + count;) {
        recycleRow(it->second);
        it = m_shown.erase(it);
    }
    shiftShown(row + count, -count);
    m_model->remove(row, count);
    updateGeometries();
}

void TableViewBaseTableView::removeRows(const IndexSet& rows, RowAnimation animation)
{
    const auto runs = runsOf(rows);
    if (animation == RowAnimation::fade)
        fadeOutRows(runs);
    // The highest run goes first, so the lower ones stay at their places.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        removeRows(run->first, run->second);
}

void TableViewBaseTableView::fadeOutRows(const std::vector<std::pair<int, int>>& runs)
{
    // Rows out of sight take no part: the picture starts at the first leaving row in
    // sight, however many leave.
    const int height = viewport()->height();
    for (const auto& [row, count] : runs) {
        const int last = row + count - 1;
        if (last >= numberOfRows())
            return;
        const int top = rowViewportPosition(row);
        if (top >= height)
            return;
        if (rowViewportPosition(last) + rowHeight(last) > 0) {
            m_fade->fadeOutBelow(top);
            return;
        }
    }
}

void TableViewBaseTableView::moveRow(int from, int to)
{
    const int count = numberOfRows();
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;
    std::map<int, ShownRow> shown;
    for (auto& [row, views] : m_shown) {
        int moved = row;
        if (row == from)
            moved = to;
        else if (from < to && row > from && row <= to)
            moved = row - 1;
        else if (to < from && row >= to && row < from)
            moved = row + 1;
        shown.emplace(moved, std::move(views));
    }
    m_shown = std::move(shown);
    m_model->move(from, to);
    applyRowHeights(std::min(from, to), std::max(from, to));
}

void TableViewBaseTableView::shiftShown(int first, int delta)
{
    std::map<int, ShownRow> shown;
    for (auto& [row, views] : m_shown)
        shown.emplace(row >= first ? row + delta : row, std::move(views));
    m_shown = std::move(shown);
}

void TableViewBaseTableView::noteHeightOfRowsChanged()
{
    for (int row = 0; row < numberOfRows(); ++row)
        m_model->setHeight(row, askHeight(row));
    applyRowHeights(0, numberOfRows() - 1);
}

void TableViewBaseTableView::noteHeightOfRowsChanged(const IndexSet& rows)
{
    std::vector<int> asked;
    for (int row : rows) {
        if (row < 0 || row >= numberOfRows())
            continue;
        m_model->setHeight(row, askHeight(row));
        asked.push_back(row);
    }
    applyRowHeights(asked);
}

void TableViewBaseTableView::applyRowHeights(int first, int last)
{
    std::vector<int> rows;
    for (int row = std::max(0, first); row <= last && row < numberOfRows(); ++row)
        rows.push_back(row);
    applyRowHeights(rows);
}

void TableViewBaseTableView::applyRowHeights(const std::vector<int>& rows)
{
    QHeaderView* header = verticalHeader();
    const int fallback = header->defaultSectionSize();
    {
        // One layout at the end rather than one per row: with updates on, each resize
        // would work out every section's position again.
        const QSignalBlocker blocker(header);
        header->setUpdatesEnabled(false);
        for (int row : rows)
            header->resizeSection(row, m_model->row(row).height.value_or(fallback));
        header->setUpdatesEnabled(true);
    }
    updateGeometries();
    viewport()->update();
}

int TableViewBaseTableView::selectedRow() const
{
    const IndexSet rows = selectedRowIndexes();
    if (rows.empty())
        return -1;
    const int current = currentIndex().row();
    return rows.count(current) ? current : *rows.rbegin();
}

IndexSet TableViewBaseTableView::selectedRowIndexes() const
{
    IndexSet rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.insert(index.row());
    return rows;
}

void TableViewBaseTableView::selectRowIndexes(const IndexSet& rows, bool extend)
{
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < numberOfRows())
            selection.select(m_model->index(row, 0), m_model->index(row, std::max(0, m_model->columnCount() - 1)));
    auto flags = (extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows;
    selectionModel()->select(selection, flags);
    if (!rows.empty() && *rows.rbegin() < numberOfRows())
        selectionModel()->setCurrentIndex(m_model->index(*rows.rbegin(), 0), QItemSelectionModel::NoUpdate);
}

void TableViewBaseTableView::deselectAll() { selectionModel()->clearSelection(); }

void TableViewBaseTableView::scrollRowToVisible(int row)
{
    if (row >= 0 && row < numberOfRows())
        scrollTo(m_model->index(row, 0));
}

int TableViewBaseTableView::rowAtPoint(const QPoint& point) const
{
    if (!viewport()->rect().contains(point))
        return -1;
    return rowAt(point.y());
}

QWidget* TableViewBaseTableView::viewAtColumn(int column, int row, bool make) const
{
    if (column < 0 || column >= int(m_columns.size()))
        return nullptr;
    auto it = m_shown.find(row);
    if (it == m_shown.end()) {
        if (!make || row < 0 || row >= numberOfRows())
            return nullptr;
        it = m_shown.emplace(row, makeRow(row)).first;
        placeRow(row, it->second);
    }
    return it->second.cells[size_t(column)];
}

TableViewBaseTableView::TableRowView* TableViewBaseTableView::rowViewAtRow(int row, bool make) const
{
    auto it = m_shown.find(row);
    if (it != m_shown.end())
        return it->second.rowView;
    if (!make || m_columns.empty())
        return nullptr;
    viewAtColumn(0, row, true);
    it = m_shown.find(row);
    return it == m_shown.end() ? nullptr : it->second.rowView;
}

QWidget* TableViewBaseTableView::makeViewWithIdentifier(const QString& identifier)
{
    auto [begin, end] = m_pool.equal_range(identifier);
    for (auto it = begin; it != end;) {
        QPointer<QWidget> view = it->second;
        it = m_pool.erase(it);
        if (view && view->objectName() == identifier)
            return view;
    }
    return nullptr;
}

// Row views and cells.

TableViewBaseTableView::ShownRow TableViewBaseTableView::makeRow(int row) const
{
    auto& table = const_cast<TableViewBaseTableView&>(*this);
    ShownRow shown;
    QWidget* rowView = m_dataSource->rowViewForRow(table, row);
    shown.rowView = dynamic_cast<TableRowView*>(rowView);
    if (!shown.rowView) {
        delete rowView;
        shown.rowView = new TableRowView(&table);
    }
    shown.rowView->m_tableView = &table;
    shown.rowView->m_row = row;
    shown.rowView->setParent(viewport());
    for (const auto& column : m_columns) {
        QWidget* cell = m_dataSource->viewForTableColumn(table, column.get(), row);
        if (cell)
            cell->setParent(shown.rowView);
        shown.cells.push_back(cell);
    }
    return shown;
}

void TableViewBaseTableView::placeRow(int row, ShownRow& shown) const
{
    shown.rowView->m_row = row;
    shown.rowView->setGeometry(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
    for (size_t column = 0; column < shown.cells.size(); ++column) {
        if (QWidget* cell = shown.cells[column]) {
            cell->setGeometry(columnViewportPosition(int(column)), 0, columnWidth(int(column)), rowHeight(row));
            cell->show();
        }
    }
    shown.rowView->show();
    shown.rowView->update();
}

void TableViewBaseTableView::recycle(QWidget* view)
{
    if (!view)
        return;
    view->hide();
    view->setParent(viewport());
    view->hide();
    m_pool.emplace(view->objectName(), view);
}

void TableViewBaseTableView::recycleRow(ShownRow& shown)
{
    for (QWidget* cell : shown.cells)
        recycle(cell);
    shown.cells.clear();
    shown.rowView->m_row = -1;
    recycle(shown.rowView);
}

void TableViewBaseTableView::recycleAll()
{
    for (auto& [row, shown] : m_shown)
        recycleRow(shown);
    m_shown.clear();
}

void TableViewBaseTableView::layoutRows()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    const int count = numberOfRows();
    int first = -1, last = -1;
    if (count > 0 && !m_columns.empty() && viewport()->height() > 0) {
        first = rowAt(0);
        last = rowAt(viewport()->height() - 1);
        if (last < 0)
            last = count - 1;
    }
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (first < 0 || it->first < first || it->first > last || it->first >= count) {
            recycleRow(it->second);
            it = m_shown.erase(it);
        } else {
            ++it;
        }
    }
    if (first >= 0) {
        for (int row = first; row <= last; ++row) {
            auto it = m_shown.find(row);
            if (it == m_shown.end())
                it = m_shown.emplace(row, makeRow(row)).first;
            placeRow(row, it->second);
        }
    }
    m_inLayout = false;
}

// Events.

void TableViewBaseTableView::keyPressEvent(QKeyEvent* event)
{
    // Delete is the owner's key: pass it on rather than let the view search for it.
    if (event->key() == Qt::Key_Delete) {
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TableViewBaseTableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    const int row = rowAtPoint(event->position().toPoint());
    if (row < 0)
        return;
    // A right press on a row outside the selection selects it alone; on a selected
    // row the selection stays as it is.
    if (!selectionModel()->isRowSelected(row, {}))
        selectRowIndexes({row}, false);
    if (QMenu* menu = m_delegate->menu(*this))
        menu->popup(event->globalPosition().toPoint());
}

void TableViewBaseTableView::mouseReleaseEvent(QMouseEvent* event)
{
    // The right press never reached the view, so neither may its release: the view
    // would apply a selection left over from an earlier left press.
    if (event->button() == Qt::RightButton)
        return;
    QTableView::mouseReleaseEvent(event);
}

void TableViewBaseTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        m_dataSource->doubleClickedTableView(*this);
}

void TableViewBaseTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    layoutRows();
}

void TableViewBaseTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    layoutRows();
}

void TableViewBaseTableView::updateGeometries()
{
    QTableView::updateGeometries();
    layoutRows();
}

void TableViewBaseTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    for (auto& [row, shown] : m_shown)
        shown.rowView->update();
    m_dataSource->selectionDidChange(*this);
}
