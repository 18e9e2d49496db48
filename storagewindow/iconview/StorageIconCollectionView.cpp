#include "storagewindow/iconview/StorageIconCollectionView.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "storage/StorageItemUtil.h"
#include "storagewindow/StorageViewDnD.h"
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

}  // namespace

StorageIconCollectionViewItem::StorageIconCollectionViewItem(StorageIconCollectionView& collectionView, int row)
    : QObject(&collectionView), m_collectionView(&collectionView), m_row(row)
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
    : QListView(parent), m_dnd(std::move(dnd)), m_accessor(accessor)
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
}

StorageIconCollectionView::~StorageIconCollectionView() = default;

void StorageIconCollectionView::setIconModel(StorageIconViewModel* model)
{
    m_model = model;
    setModel(model);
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
    if (!m_model)
        return;
    for (std::size_t row = 0; row < m_items.size(); ++row)
        if (StorageIconCollectionViewItemView* tile = m_items[row]->view())
            tile->setFrame(visualRect(m_model->index(int(row), 0)));
}

std::optional<StorageIconCollectionView::Items> StorageIconCollectionView::sortedItems(const std::optional<Items>& items) const
{
    if (!items)
        return std::nullopt;
    return sortItems(*items, m_sortOrder);
}

StorageIconCollectionView::Items StorageIconCollectionView::sortItems(Items items, StorageViewSortOrder order)
{
    if (const Comparator less = comparator(order))
        std::stable_sort(items.begin(), items.end(), [less](const auto& a, const auto& b) { return less(*a, *b); });
    return items;
}

StorageIconCollectionView::Comparator StorageIconCollectionView::comparator(StorageViewSortOrder order)
{
    switch (order) {
    case StorageViewSortOrder::name:
        return &StorageItemUtil::compareByName;
    case StorageViewSortOrder::date:
        return &StorageItemUtil::compareByDate;
    case StorageViewSortOrder::size:
        return &StorageItemUtil::compareBySize;
    case StorageViewSortOrder::type:
        return &StorageItemUtil::compareByType;
    case StorageViewSortOrder::none:
        return nullptr;
    }
    return nullptr;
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
    if (items.empty())
        return;
    auto* data = new QMimeData;
    m_dnd->writeItems(items, *data);
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction operation = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    const bool outside = !drag || !drag->target();
    if (drag)
        drag->deleteLater();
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
