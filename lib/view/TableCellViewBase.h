// The two plain bases of table cells: TableCellViewBase (no list derives from it) and
// TableSimpleCellViewBase, the base of the drawn cells, which paint themselves. A
// cell class of a list must be constructible without arguments. Main thread.
#pragma once

#include <QWidget>

class TableCellViewBase : public QWidget {
public:
    explicit TableCellViewBase(QWidget* parent = nullptr) : QWidget(parent) {}
};

class TableSimpleCellViewBase : public QWidget {
public:
    explicit TableSimpleCellViewBase(QWidget* parent = nullptr) : QWidget(parent) {}
};
