#include "lib/view/TableViewBaseModel.h"

#include <algorithm>
#include <iterator>

TableViewBaseModel::TableViewBaseModel(const std::vector<std::unique_ptr<TableColumn>>& columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns)
{
}

int TableViewBaseModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TableViewBaseModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

const TableCellData* TableViewBaseModel::cell(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return nullptr;
    const TableRowData& cells = m_rows[size_t(index.row())].cells;
    return size_t(index.column()) < cells.size() ? &cells[size_t(index.column())] : nullptr;
}

QVariant TableViewBaseModel::data(const QModelIndex& index, int role) const
{
    const TableCellData* found = cell(index);
    if (!found)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return found->text;
    case RAW_VALUE_ROLE:
        return found->value;
    default:
        return {};
    }
}

QVariant TableViewBaseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    return m_columns[size_t(section)]->title;
}

Qt::ItemFlags TableViewBaseModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}

void TableViewBaseModel::reset(std::vector<TableRowSnapshot> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TableViewBaseModel::insert(int row, std::vector<TableRowSnapshot> rows)
{
    if (rows.empty() || row < 0 || row > rowCount())
        return;
    beginInsertRows({}, row, row + int(rows.size()) - 1);
    m_rows.insert(m_rows.begin() + row, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void TableViewBaseModel::remove(int row, int count)
{
    if (count <= 0 || row < 0 || row + count > rowCount())
        return;
    beginRemoveRows({}, row, row + count - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    endRemoveRows();
}

void TableViewBaseModel::move(int from, int to)
{
    const int count = rowCount();
    if (from == to || from < 0 || to < 0 || from >= count || to >= count)
        return;
    // Qt names the row before which the moved row lands.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    if (from < to)
        std::rotate(m_rows.begin() + from, m_rows.begin() + from + 1, m_rows.begin() + to + 1);
    else
        std::rotate(m_rows.begin() + to, m_rows.begin() + from, m_rows.begin() + from + 1);
    endMoveRows();
}

void TableViewBaseModel::update(int row, TableRowData cells)
{
    if (row < 0 || row >= rowCount())
        return;
    TableRowData& old = m_rows[size_t(row)].cells;
    const size_t columns = std::max(old.size(), cells.size());
    std::vector<QList<int>> changedRoles(columns);
    const TableCellData none;
    for (size_t column = 0; column < columns; ++column) {
        const TableCellData& before = column < old.size() ? old[column] : none;
        const TableCellData& after = column < cells.size() ? cells[column] : none;
        if (before.text != after.text)
            changedRoles[column] << Qt::DisplayRole;
        if (before.value != after.value)
            changedRoles[column] << RAW_VALUE_ROLE;
    }
    old = std::move(cells);
    for (size_t column = 0; column < columns && int(column) < columnCount(); ++column)
        if (!changedRoles[column].isEmpty())
            emit dataChanged(index(row, int(column)), index(row, int(column)), changedRoles[column]);
}

void TableViewBaseModel::beginAppendColumn() { beginInsertColumns({}, columnCount(), columnCount()); }

void TableViewBaseModel::endAppendColumn() { endInsertColumns(); }

void TableViewBaseModel::columnTitleChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }
