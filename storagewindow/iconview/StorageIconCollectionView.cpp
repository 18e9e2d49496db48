#include "storagewindow/iconview/StorageIconCollectionView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "lib/KeyCode.h"
#include "lib/view/ViewUtil.h"
#include "storage/StorageItemUtil.h"
#include "storagewindow/FocusRingView.h"
#include "storagewindow/StorageItemPlacement.h"
#include "storagewindow/StorageItemSort.h"
#include "storagewindow/StorageViewDnD.h"
#include "storagewindow/iconview/StorageIconCollectionViewAccessor.h"
#include "storagewindow/iconview/StorageIconCollectionViewItemView.h"
#include "storagewindow/iconview/StorageIconViewModel.h"

namespace {

// Paints each row with its tile.
class TileDelegate final : public QStyledItemDelegate {
public:
    explicit TileDelegate(StorageIconCollectionView& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const StorageIconCollectionViewItem* item = m_grid.itemAt(index.row());
        if (!item || !item->view())
            return;
        painter->save();
        painter->translate(option.rect.topLeft());
        item->view()->drawItem(*painter, option.rect.size(), false);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(StorageIconCollectionViewItemView::WIDTH, StorageIconCollectionViewItemView::HEIGHT);
    }

private:
    StorageIconCollectionView& m_grid;
};

// Hands the grid what QListView selects under the rubber band: the selection it gives
// with the Current flag, which QListView alone computes from the tiles' layout.
class BandSelectionModel final : public QItemSelectionModel {
public:
    using BandHandler = std::function<void(const QItemSelection&)>;

    BandSelectionModel(QAbstractItemModel* model, QObject* parent, BandHandler band)
        : QItemSelectionModel(model, parent), m_band(std::move(band))
    {
    }

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        QItemSelectionModel::select(selection, command);
        if (command.testFlag(QItemSelectionModel::Current) && m_band)
            m_band(selection);
    }

private:
    BandHandler m_band;
};

std::vector<int> rowsOf(const QItemSelection& selection)
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Of Shift, Control, Alt and Meta, Control alone; the keypad flag and the like do not
// count. Qt has no Caps Lock modifier, and keys are taken by code, not text.
bool isExactlyControl(const QKeyEvent& event)
{
    constexpr Qt::KeyboardModifiers considered =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return (event.modifiers() & considered) == Qt::ControlModifier;
}

bool isWindowCommandKey(int key)
{
    switch (key) {
    case KeyCode::forwardDelete:
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
    case Qt::Key_R:
    case Qt::Key_O:
    case Qt::Key_I:
    case Qt::Key_N:
    case Qt::Key_W:
        return true;
    default:
        return false;
    }
}

}  // namespace

StorageIconCollectionViewItem::StorageIconCollectionViewItem(StorageIconCollectionView& collectionView, int row)
    : QObject(collectionView.itemOwner()), m_collectionView(&collectionView), m_row(row)
{
    m_view = new StorageIconCollectionViewItemView(collectionView.viewport(), this);
}

bool StorageIconCollectionViewItem::isSelected() const
{
    if (!m_collectionView || !m_collectionView->selectionModel() || !m_collectionView->model())
        return false;
    return m_collectionView->selectionModel()->isSelected(m_collectionView->model()->index(m_row, 0));
}

void StorageIconCollectionViewItem::setTemporarySelected(bool selected)
{
    m_isTemporarySelected = selected;
    if (m_collectionView && m_view)
        m_collectionView->viewport()->update(m_view->frame());
}

void StorageIconCollectionViewItem::setDropTarget(bool target)
{
    m_isDropTarget = target;
    if (m_collectionView && m_view)
        m_collectionView->viewport()->update(m_view->frame());
}

StorageIconCollectionView::StorageIconCollectionView(QWidget* parent, std::shared_ptr<StorageViewDnD> dnd,
                                                     StorageIconCollectionViewAccessor* accessor)
    : QListView(parent), m_dnd(std::move(dnd)), m_accessor(accessor), m_itemOwner(new QObject(this))
{
    setViewMode(QListView::IconMode);
    setGridSize(QSize(StorageIconCollectionViewItemView::WIDTH, StorageIconCollectionViewItemView::HEIGHT));
    setSpacing(0);
    setViewportMargins(SECTION_INSET, SECTION_INSET, SECTION_INSET, SECTION_INSET);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionRectVisible(true);
    setDragEnabled(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The margins around the viewport show the same background.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setItemDelegate(new TileDelegate(*this));
    // Drops are judged by StorageViewDnD, whatever they carry.
    viewport()->setAcceptDrops(true);
    m_focusRingView = new FocusRingView(this);
    m_focusRingView->hide();
    ViewUtil::addSubviewFilling(this, m_focusRingView);
}

StorageIconCollectionView::~StorageIconCollectionView() = default;

void StorageIconCollectionView::setIconModel(StorageIconViewModel* model)
{
    m_model = model;
    setModel(model);
    QItemSelectionModel* plain = selectionModel();
    setSelectionModel(new BandSelectionModel(model, this, [this](const QItemSelection& band) {
        if (state() == DragSelectingState)
            setTemporarySelectedRows(rowsOf(band));
    }));
    delete plain;
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            m_items.insert(m_items.begin() + row, new StorageIconCollectionViewItem(*this, row));
        syncItems();
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            delete m_items[std::size_t(row)];
        m_items.erase(m_items.begin() + first, m_items.begin() + last + 1);
        syncItems();
    });
    // Rows that stay keep their objects, as the tiles of a reloaded grid are reused.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        const std::size_t count = std::size_t(m_model->rowCount());
        while (m_items.size() > count) {
            delete m_items.back();
            m_items.pop_back();
        }
        while (m_items.size() < count)
            m_items.push_back(new StorageIconCollectionViewItem(*this, int(m_items.size())));
        syncItems();
    });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            if (StorageIconCollectionViewItem* item = itemAt(row); item && item->view())
                item->view()->setStorageItem(m_model->itemAt(row), item);
    });
}

void StorageIconCollectionView::syncItems()
{
    for (std::size_t row = 0; row < m_items.size(); ++row) {
        StorageIconCollectionViewItem* item = m_items[row];
        item->setRow(int(row));
        if (item->view())
            item->view()->setStorageItem(m_model->itemAt(int(row)), item);
    }
    layoutTiles();
}

void StorageIconCollectionView::layoutTiles()
{
    if (!m_model || !m_mayHaveOverlays)
        return;
    // Tiles answer their frames from their rows; only overlays are moved, as this runs
    // on every scroll step.
    bool overlays = false;
    for (std::size_t row = 0; row < m_items.size(); ++row) {
        if (StorageIconCollectionViewItemView* tile = m_items[row]->view(); tile && tile->hasOverlays()) {
            tile->setFrame(visualRect(m_model->index(int(row), 0)));
            overlays = true;
        }
    }
    m_mayHaveOverlays = overlays;
}

std::optional<StorageIconCollectionView::Items> StorageIconCollectionView::sortedItems(const std::optional<Items>& items) const
{
    if (!items)
        return std::nullopt;
    return sortItems(*items, m_sortOrder);
}

StorageIconCollectionView::Items StorageIconCollectionView::sortItems(Items items, StorageViewSortOrder order)
{
    storageitemsort::sort(items, order, [](const auto& item) -> const StorageItem& { return *item; });
    return items;
}

StorageIconCollectionView::Comparator StorageIconCollectionView::comparator(StorageViewSortOrder order)
{
    return storageitemplacement::comparison(order);
}

StorageIconCollectionViewItem* StorageIconCollectionView::itemAt(int row) const
{
    if (row < 0 || row >= int(m_items.size()))
        return nullptr;
    return m_items[std::size_t(row)];
}

std::vector<int> StorageIconCollectionView::selectedRows() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void StorageIconCollectionView::selectRowOnly(int row)
{
    if (!m_model || !selectionModel() || row < 0 || row >= m_model->rowCount())
        return;
    const bool autoScroll = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    setAutoScroll(autoScroll);
    // Tiles draw their selection themselves.
    viewport()->update();
}

int StorageIconCollectionView::rowOf(const std::shared_ptr<StorageItem>& item) const
{
    return item && m_model ? m_model->rowOf(item.get()) : -1;
}

bool StorageIconCollectionView::isFocusedGrid() const
{
    return window()->isActiveWindow() && QApplication::focusWidget() == this;
}

QModelIndex StorageIconCollectionView::indexAt(const QPoint& point) const
{
    const QModelIndex index = QListView::indexAt(point);
    if (!index.isValid())
        return index;
    const StorageIconCollectionViewItem* item = itemAt(index.row());
    if (!item || !item->view())
        return {};
    return item->view()->hitTest(point - visualRect(index).topLeft()) ? index : QModelIndex();
}

void StorageIconCollectionView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && doubleAction)
        doubleAction(*this);
}

void StorageIconCollectionView::startDrag(Qt::DropActions)
{
    if (!m_model)
        return;
    Items items;
    for (const int row : selectedRows())
        if (auto item = m_model->itemAt(row))
            items.push_back(std::move(item));
    QMimeData* data = items.empty() || !dragData ? nullptr : dragData(items);
    if (!data)
        return;
    // Qt deletes the drag once the target has finished with it, which may be after
    // exec: an XDS target asks for its data after the drop.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction operation = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    const bool outside = !drag || !drag->target();
    if (dragEnded)
        dragEnded(operation, outside);
}

void StorageIconCollectionView::updateGeometries()
{
    QListView::updateGeometries();
    layoutTiles();
}

void StorageIconCollectionView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    layoutTiles();
}

void StorageIconCollectionView::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    // The pills' colour follows the window's activation.
    if (event->type() == QEvent::ActivationChange)
        viewport()->update();
}

void StorageIconCollectionView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    viewport()->update();
}

void StorageIconCollectionView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

void StorageIconCollectionView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool arrow = key == Qt::Key_Down || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Left;
    // With nothing selected the first arrow, whatever the modifiers, picks an end.
    if (arrow && m_model && m_model->rowCount() > 0 && selectionModel() && !selectionModel()->hasSelection()) {
        selectRowOnly(key == Qt::Key_Down || key == Qt::Key_Right ? 0 : m_model->rowCount() - 1);
        event->accept();
        return;
    }
    if (isExactlyControl(*event)) {
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            event->accept();
            if (m_accessor && key == Qt::Key_Down)
                m_accessor->openSelectedItems();
            else if (m_accessor)
                m_accessor->openParentFolder();
            return;
        }
        if (QWidget* target = window(); isWindowCommandKey(key) && target != this) {
            // Straight to the window's own handling, past the views between.
            QCoreApplication::sendEvent(target, event);
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void StorageIconCollectionView::mousePressEvent(QMouseEvent* event)
{
    // A right click changes the selection only through the context menu's rule.
    if (!ViewUtil::takeRightButton(event))
        QListView::mousePressEvent(event);
}

void StorageIconCollectionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (ViewUtil::takeRightButton(event))
        return;
    QListView::mouseReleaseEvent(event);
    // The rubber band has given its tiles their selection.
    setTemporarySelectedRows({});
}

void StorageIconCollectionView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (event->reason() != QContextMenuEvent::Mouse || !m_accessor)
        return;
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && selectionModel() && !selectionModel()->isSelected(index))
        selectRowOnly(index.row());
    ViewUtil::popUpMenu(m_accessor->contextMenu(), event->globalPos());
}

void StorageIconCollectionView::setTemporarySelectedRows(const std::vector<int>& rows)
{
    // By object, not row: rows that come or go under the band move the objects along.
    std::vector<StorageIconCollectionViewItem*> items;
    for (const int row : rows)
        if (StorageIconCollectionViewItem* item = itemAt(row))
            items.push_back(item);
    std::sort(items.begin(), items.end());
    for (const auto& marked : m_temporarySelectedItems)
        if (marked && !std::binary_search(items.begin(), items.end(), marked.data()))
            marked->setTemporarySelected(false);
    for (StorageIconCollectionViewItem* item : items)
        if (!item->isTemporarySelected())
            item->setTemporarySelected(true);
    m_temporarySelectedItems.assign(items.begin(), items.end());
}

std::shared_ptr<StorageItem> StorageIconCollectionView::dropTargetItem(const QPoint& position) const
{
    const QModelIndex index = indexAt(position);
    return StorageViewDnD::canDropInto(index.isValid() && m_model ? m_model->itemAt(index.row()) : m_rootItem);
}

void StorageIconCollectionView::setDropTargetItem(const std::shared_ptr<StorageItem>& target)
{
    if (target == m_dropTargetItem)
        return;
    if (StorageIconCollectionViewItem* item = itemAt(rowOf(m_dropTargetItem)))
        item->setDropTarget(false);
    if (StorageIconCollectionViewItem* item = itemAt(rowOf(target)))
        item->setDropTarget(true);
    m_isDropTarget = target && target == m_rootItem;
    m_focusRingView->setVisible(m_isDropTarget);
    if (m_isDropTarget)
        m_focusRingView->raise();
    m_dropTargetItem = target;
}

void StorageIconCollectionView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
    // Accepted whatever the target: an ignored enter would bring no further moves.
    event->accept();
}

void StorageIconCollectionView::dragMoveEvent(QDragMoveEvent* event)
{
    setDropTargetItem(m_dnd->answerDragMove(*event, dropTargetItem(event->position().toPoint())));
}

void StorageIconCollectionView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargetItem(nullptr);
    event->accept();
}

void StorageIconCollectionView::dropEvent(QDropEvent* event)
{
    // Copy or move is StorageViewDnD's choice at this moment, not the grid's.
    m_dnd->dropOnto(
        *event, dropTargetItem(event->position().toPoint()),
        [this](const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& folder) {
            if (m_accessor)
                m_accessor->copyLocalFiles(paths, folder);
        },
        [this](const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& folder, bool moves) {
            if (m_accessor)
                m_accessor->copyOrMoveItems(paths, folder, moves);
        });
    setDropTargetItem(nullptr);
}
