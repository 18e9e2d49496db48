#include "storagewindow/listview/StorageListOutlineView.h"

#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "lib/view/ViewUtil.h"
#include "storagewindow/FocusRingView.h"
#include "storagewindow/StorageItemRole.h"
#include "storagewindow/StorageViewCellProgressIndicator.h"
#include "storagewindow/StorageViewDnD.h"
#include "storagewindow/WaitingView.h"
#include "storagewindow/listview/StorageListCellView.h"
#include "storagewindow/listview/StorageListOutlineViewAccessor.h"

namespace {

bool isUploading(const QModelIndex& index)
{
    const auto item = storageItemAt(index);
    return item && item->state() == StorageItemState::uploading;
}

}  // namespace

StorageListOutlineView::StorageListOutlineView(std::shared_ptr<StorageViewDnD> dnd, QWidget* parent)
    : QTreeView(parent)
    , m_dnd(dnd ? std::move(dnd) : std::make_shared<StorageViewDnD>())
    , m_focusRingView(new FocusRingView(viewport()))
    , m_spinnerTimer(new QTimer(this))
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    viewport()->setAcceptDrops(true);
    m_focusRingView->hide();
    ViewUtil::addSubviewFilling(viewport(), m_focusRingView);
    m_spinnerTimer->setInterval(WaitingView::SPINNER_STEP_MS);
    connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
        m_spinnerPhase = (m_spinnerPhase + 1) % WaitingView::SPINNER_SPOKES;
        // The indicators sit in the tree column.
        viewport()->update(QRect(columnViewportPosition(0), 0, columnWidth(0), viewport()->height()));
    });
}

void StorageListOutlineView::startSpinner(const std::shared_ptr<StorageItem>& item)
{
    if (!item)
        return;
    m_spinningItems.push_back(item);
    if (!m_spinnerTimer->isActive())
        m_spinnerTimer->start();
    viewport()->update();
}

void StorageListOutlineView::stopSpinner(const std::shared_ptr<StorageItem>& item)
{
    const auto found = std::find(m_spinningItems.begin(), m_spinningItems.end(), item);
    if (found == m_spinningItems.end())
        return;
    m_spinningItems.erase(found);
    if (m_spinningItems.empty())
        m_spinnerTimer->stop();
    viewport()->update();
}

bool StorageListOutlineView::isSpinning(const StorageItem* item) const
{
    return item && std::any_of(m_spinningItems.begin(), m_spinningItems.end(),
                               [item](const auto& spinning) { return spinning.get() == item; });
}

QModelIndex StorageListOutlineView::rowAt(const QPoint& position) const
{
    // indexAt answers nothing right of the last column; a row spans the whole width.
    return indexAt(QPoint(columnViewportPosition(0) + 1, position.y())).siblingAtColumn(0);
}

std::shared_ptr<StorageItem> StorageListOutlineView::dropTargetItem(const QPoint& position) const
{
    const QModelIndex row = rowAt(position);
    return StorageViewDnD::canDropInto(row.isValid() ? storageItemAt(row) : m_rootItem);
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
            [this](const QList<QPersistentModelIndex>&, QAbstractItemModel::LayoutChangeHint hint) {
                // A sort only moves rows, their indicators with them; walking every row of
                // a big folder for uploads would cost more than the sort.
                if (hint != QAbstractItemModel::VerticalSortHint)
                    updateProgressIndicators();
            });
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
    // Asking a row for its index widget costs much over a big folder: while no row holds
    // an indicator, only the rows whose item uploads are passed on.
    const bool holdsIndicators =
        !viewport()->findChildren<StorageViewCellProgressIndicator*>(Qt::FindDirectChildrenOnly).isEmpty();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, parent);
        if (!index.isValid())
            continue;
        if (holdsIndicators || isUploading(index))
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
    if (!ViewUtil::takeRightButton(event))
        QTreeView::mousePressEvent(event);
}

void StorageListOutlineView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!ViewUtil::takeRightButton(event))
        QTreeView::mouseReleaseEvent(event);
}

void StorageListOutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (event->reason() != QContextMenuEvent::Mouse || !m_accessor)
        return;
    const QModelIndex index = rowAt(event->pos());
    if (index.isValid() && selectionModel() && !selectionModel()->isSelected(index.siblingAtColumn(0)))
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ViewUtil::popUpMenu(m_accessor->contextMenu(*this), event->globalPos());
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

void StorageListOutlineView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    if (m_spinningItems.empty() || !isSpinning(storageItemAt(index).get())) {
        QTreeView::drawBranches(painter, rect, index);
        return;
    }
    // The innermost indent holds the row's indicator; the spinner takes its place.
    const int indent = std::min(indentation(), rect.width());
    const QRect indicator(isRightToLeft() ? rect.left() : rect.right() + 1 - indent, rect.top(), indent, rect.height());
    painter->save();
    painter->setClipRegion(QRegion(rect).subtracted(indicator), Qt::IntersectClip);
    QTreeView::drawBranches(painter, rect, index);
    painter->restore();
    const int side = std::min(indicator.width(), indicator.height());
    const QRectF square = side > 0 ? QRectF(indicator.x() + (indicator.width() - side) * 0.5,
                                            indicator.y() + (indicator.height() - side) * 0.5, side, side)
                                   : QRectF(indicator);
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    WaitingView::paintSpinner(*painter, square, m_spinnerPhase,
                              palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
}

void StorageListOutlineView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
    // Accepted whatever the target: an ignored enter would bring no further moves.
    event->accept();
}

void StorageListOutlineView::dragMoveEvent(QDragMoveEvent* event)
{
    const auto target = m_accessor ? dropTargetItem(event->position().toPoint()) : nullptr;
    setDropTarget(m_dnd->answerDragMove(*event, target));
}

void StorageListOutlineView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTarget(nullptr);
    event->accept();
}

void StorageListOutlineView::dropEvent(QDropEvent* event)
{
    setDropTarget(nullptr);
    if (!m_accessor) {
        event->ignore();
        return;
    }
    // The accessor may go with a folder change while the drop runs; ask for it each time.
    m_dnd->dropOnto(
        *event, dropTargetItem(event->position().toPoint()),
        [this](const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& folder) {
            if (m_accessor)
                m_accessor->copyLocalFiles(*this, paths, folder);
        },
        [this](const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& folder, bool moves) {
            if (m_accessor)
                m_accessor->copyOrMoveItems(*this, paths, folder, moves);
        });
}
