// Benchmark of the list base (TableViewBase): what a change costs a long list.
// Prints, for 100 single-row inserts at the top of a 10,000-row list and for a full
// reload of 100,000 rows, the wall time and how often the list was asked for a row's
// height and data and how many cells it filled. Shown in an offscreen window of
// 400 x 600 pixels, rows 20 to 28 pixels high. Run it by hand; the tests never do:
//
//     build/bin/tableview_bench
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

#include "lib/view/TableCellViewBase.h"
#include "lib/view/TableViewBase.h"

namespace {

constexpr int INSERT_BASE_ROWS = 10'000;
constexpr int INSERTS = 100;
constexpr int RELOAD_ROWS = 100'000;

class BenchCell : public TableSimpleCellViewBase {
public:
    QString text;
};

class BenchList : public TableViewBase<BenchCell> {
public:
    struct Entry {
        QString name;
        qint64 size;
    };
    std::vector<Entry> entries;
    long heightCalls = 0;
    long dataCalls = 0;
    long fillCalls = 0;

    void resetCounts() { heightCalls = dataCalls = fillCalls = 0; }

    int numberOfRows() override { return int(entries.size()); }
    std::optional<double> rowHeight(int row) override
    {
        ++heightCalls;
        return 20 + (entries[size_t(row)].size % 3) * 4;
    }
    TableRowData rowData(int row) override
    {
        ++dataCalls;
        const Entry& entry = entries[size_t(row)];
        return {{entry.name, entry.size}};
    }

protected:
    void makeCellView(BenchCell& cell, int row, const TableColumn*) override
    {
        ++fillCalls;
        cell.text = entries[size_t(row)].name;
    }
};

void fill(BenchList& list, int rows)
{
    list.entries.clear();
    list.entries.reserve(size_t(rows));
    for (int n = 0; n < rows; ++n)
        list.entries.push_back({QStringLiteral("file %1.txt").arg(n), n});
}

void report(const char* what, const QElapsedTimer& timer, const BenchList& list)
{
    std::printf("%-32s %9.1f ms   heights asked %8ld   rows' data asked %8ld   cells filled %6ld\n", what,
                double(timer.nsecsElapsed()) / 1e6, list.heightCalls, list.dataCalls, list.fillCalls);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchList list;
    list.resize(400, 600);
    list.show();
    QApplication::processEvents();

    fill(list, INSERT_BASE_ROWS);
    list.tableView()->reloadData();
    QApplication::processEvents();
    list.resetCounts();
    QElapsedTimer timer;
    timer.start();
    for (int n = 0; n < INSERTS; ++n) {
        list.entries.insert(list.entries.begin(), {QStringLiteral("new %1.txt").arg(n), n});
        list.tableView()->insertRows(0, 1);
    }
    QApplication::processEvents();
    report("100 inserts into 10,000 rows", timer, list);

    fill(list, RELOAD_ROWS);
    list.resetCounts();
    timer.restart();
    list.tableView()->reloadData();
    QApplication::processEvents();
    report("reload of 100,000 rows", timer, list);
    return 0;
}
