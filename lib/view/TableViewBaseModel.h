// The model behind every list's table (TableViewBaseTableView): a snapshot of the rows
// as the list last described them. For each row it keeps the cells' texts (display
// role, which accessibility reads too) and raw values (RAW_VALUE_ROLE, for sorting
// and painting) and the row's height. The table fills it from the list's hooks on a
// reload, an insert and a reload of rows, and moves or drops rows on a move or a
// removal without asking again; so a change costs the changed rows, not the list.
//
// Owned by its table; main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

// One column: its identifier and the title its header shows.
struct TableColumn {
    QString identifier;
    QString title;
};

// One cell as the model keeps it.
struct TableCellData {
    QString text;
    QVariant value;

    bool operator==(const TableCellData&) const = default;
};

// A row's cells, by column; a column past the end has no data.
using TableRowData = std::vector<TableCellData>;

// A row's cells and its height in pixels; none: the table's default height.
struct TableRowSnapshot {
    TableRowData cells;
    std::optional<int> height;
};

class TableViewBaseModel : public QAbstractTableModel {
public:
    static constexpr int RAW_VALUE_ROLE = Qt::UserRole;

    // The columns belong to the table, which outlives its model.
    TableViewBaseModel(const std::vector<std::unique_ptr<TableColumn>>& columns, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const TableRowSnapshot& row(int row) const { return m_rows[size_t(row)]; }

    // Each change is wrapped in its model notifications. Rows out of range are ignored.
    void reset(std::vector<TableRowSnapshot> rows);
    void insert(int row, std::vector<TableRowSnapshot> rows);
    void remove(int row, int count);
    void move(int from, int to);
    // Replaces the cells of a row; dataChanged names only the cells and roles that differ.
    void update(int row, TableRowData cells);
    void setHeight(int row, std::optional<int> height) { m_rows[size_t(row)].height = height; }

    // The table's columns changed: around the table's append of a column, and after a
    // title changed.
    void beginAppendColumn();
    void endAppendColumn();
    void columnTitleChanged(int column);

private:
    const TableCellData* cell(const QModelIndex& index) const;

    const std::vector<std::unique_ptr<TableColumn>>& m_columns;
    std::vector<TableRowSnapshot> m_rows;
};
