// The cells of the list view's four columns: one delegate per column, painting the
// text the model answers for the cell (and the row's StorageItem, read through
// STORAGE_ITEM_ROLE, for the name cell's icon and upload indicator).
//
// StorageListCellView is the common base: the row's background and selection come from
// the style, then the subclass draws its text with drawContext(), one pixel lower than
// the cell. The name cell also draws the item's icon and, while the item uploads, keeps
// a StorageViewCellProgressIndicator as the row's index widget at the cell's right end.
//
// The list view makes one of each and sets it on its column; the view owns them (Qt
// parent). A cell keeps no row state of its own. Main thread only.
#pragma once

#include <QRect>
#include <QStyledItemDelegate>

#include "lib/view/DrawContext.h"

class QAbstractItemView;
class StorageItem;

class StorageListCellView : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit StorageListCellView(QObject* parent = nullptr);

    // The text attributes of the cell: white only on a selected row of a list that has
    // the focus in the active window, else TEXT_COLOR (the palette's text colour where
    // the rows are dark); text spaces TEXT_INSET.
    virtual DrawContext drawContext(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // Draws the content of a cell whose row has an item.
    virtual void drawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                          const StorageItem& item) const = 0;
    // The cell's rectangle moved down by one pixel.
    static QRectF textRect(const QRect& cell);
    // Draws the model's text of the cell into textRect.
    void drawModelText(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                       DrawContext::Alignment alignment) const;
};

class StorageListNameCellView : public StorageListCellView {
    Q_OBJECT
public:
    using StorageListCellView::StorageListCellView;

    // The indicator's square in a cell: side ceil(0.8 H) at the right edge, centred
    // vertically (the half pixel rounded down).
    static QRect progressIndicatorRect(const QRect& cell);

    // Follows the row's item after the view (re)loads the row: gives the row an
    // indicator while the item uploads, with its present progress, and drops it otherwise.
    void setItem(QAbstractItemView& view, const QModelIndex& index) const;

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void drawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const StorageItem& item) const override;
};

class StorageListDateCellView : public StorageListCellView {
    Q_OBJECT
public:
    using StorageListCellView::StorageListCellView;

protected:
    void drawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const StorageItem& item) const override;
};

class StorageListSizeCellView : public StorageListCellView {
    Q_OBJECT
public:
    using StorageListCellView::StorageListCellView;

protected:
    void drawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const StorageItem& item) const override;
};

class StorageListTypeCellView : public StorageListCellView {
    Q_OBJECT
public:
    using StorageListCellView::StorageListCellView;

protected:
    void drawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                  const StorageItem& item) const override;
};
