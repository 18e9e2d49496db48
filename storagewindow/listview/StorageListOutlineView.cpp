#include "storagewindow/listview/StorageListOutlineView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "lib/view/ViewUtil.h"
#include "storagewindow/FocusRingView.h"
#include "storagewindow/StorageItemRole.h"
#include "storagewindow/listview/StorageListCellView.h"
#include "storagewindow/listview/StorageListOutlineViewAccessor.h"

StorageListOutlineView::StorageListOutlineView(QWidget* parent)
    : QTreeView(parent), m_focusRingView(new FocusRingView(viewport()))
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    m_focusRingView->hide();
    ViewUtil::addSubviewFilling(viewport(), m_focusRingView);
}

void StorageListOutlineView::setDropTarget(const std::shared_ptr<StorageItem>& target)
{
    if (target == m_dropTargetItem)
        return;
    m_isDropTarget = target == m_rootItem;
    m_focusRingView->setVisible(m_isDropTarget);
    if (m_isDropTarget)
        m_focusRingView->raise();
    m_dropTargetItem = target;
    // Every row in sight draws or drops its share of the highlight.
    viewport()->update();
}

void StorageListOutlineView::setModel(QAbstractItemModel* model)
{
    if (m_followedModel)
        disconnect(m_followedModel, nullptr, this, nullptr);
    QTreeView::setModel(model);
    m_followedModel = model;
    if (!model)
        return;
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) { updateProgressIndicators(parent, first, last, true); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                updateProgressIndicators(topLeft.parent(), topLeft.row(), bottomRight.row(), false);
            });
    connect(model, &QAbstractItemModel::modelReset, this, qOverload<>(&StorageListOutlineView::updateProgressIndicators));
    connect(model, &QAbstractItemModel::layoutChanged, this,
            qOverload<>(&StorageListOutlineView::updateProgressIndicators));
    updateProgressIndicators();
}

void StorageListOutlineView::updateProgressIndicators()
{
    if (model())
        updateProgressIndicators(QModelIndex(), 0, model()->rowCount() - 1, true);
}

void StorageListOutlineView::updateProgressIndicators(const QModelIndex& parent, int first, int last, bool recursive)
{
    const auto* nameCell = qobject_cast<const StorageListNameCellView*>(itemDelegateForColumn(0));
    if (!nameCell || !model())
        return;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, parent);
        if (!index.isValid())
            continue;
        nameCell->setItem(*this, index);
        if (recursive && model()->rowCount(index) > 0)
            updateProgressIndicators(index, 0, model()->rowCount(index) - 1, true);
    }
}

void StorageListOutlineView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers kept =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (kept == Qt::ControlModifier && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) {
        event->accept();
        if (!m_accessor)
            return;
        if (event->key() == Qt::Key_Down)
            m_accessor->openSelectedItems(*this);
        else
            m_accessor->openParentFolder(*this);
        return;
    }
    QTreeView::keyPressEvent(event);
}

void StorageListOutlineView::mousePressEvent(QMouseEvent* event)
{
    // A right click changes the selection only through the context menu's rule.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void StorageListOutlineView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void StorageListOutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (event->reason() != QContextMenuEvent::Mouse || !m_accessor)
        return;
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && selectionModel() && !selectionModel()->isSelected(index.siblingAtColumn(0)))
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (QMenu* menu = m_accessor->contextMenu(*this)) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
}

void StorageListOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect row(0, option.rect.y(), viewport()->width(), option.rect.height());
    const QColor highlight = palette().color(QPalette::Highlight);
    QStyleOptionViewItem rowOption = option;
    if (m_dropTargetItem && !m_isDropTarget && storageItemAt(index) == m_dropTargetItem) {
        painter->fillRect(row, highlight);
        // Alternating rows would paint their background over the fill.
        rowOption.palette.setColor(QPalette::AlternateBase, highlight);
    }
    QTreeView::drawRow(painter, rowOption, index);

    if (m_isDropTarget) {
        // This row's share of a frame along the viewport's edges.
        const QRect edges = viewport()->rect();
        const int line = FocusRingView::LINE_WIDTH;
        for (const QRect& band : {QRect(edges.left(), edges.top(), edges.width(), line),
                                  QRect(edges.left(), edges.bottom() - line + 1, edges.width(), line),
                                  QRect(edges.left(), edges.top(), line, edges.height()),
                                  QRect(edges.right() - line + 1, edges.top(), line, edges.height())})
            painter->fillRect(band.intersected(row), highlight);
    }
}
