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
#include "storagewindow/StorageViewCellProgressIndicator.h"
#include "storagewindow/StorageViewDnD.h"
#include "storagewindow/WaitingView.h"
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
        painter->save();
        painter->translate(option.rect.topLeft());
        m_grid.tile(index).drawItem(*painter, option.rect.size(), false);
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
    // Only the changed rows are looked at: a listing's page inserts runs all over a
    // folder of many thousand rows.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            syncUploadBar(row);
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { sweepOverlays(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { resetOverlays(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            syncUploadBar(row);
    });
}

StorageIconCollectionViewItemView StorageIconCollectionView::tile(const QModelIndex& index) const
{
    StorageIconCollectionViewItemView::Look look;
    const std::shared_ptr<StorageItem> item = m_model ? m_model->itemAt(index.row()) : nullptr;
    look.highlighted = item
                       && ((selectionModel() && selectionModel()->isSelected(index))
                           || m_temporarySelectedItems.contains(item) || m_dropTargetItem == item);
    look.focused = isFocusedGrid();
    return StorageIconCollectionViewItemView(index, look, this);
}

bool StorageIconCollectionView::isTemporarySelected(int row) const
{
    const auto item = m_model ? m_model->itemAt(row) : nullptr;
    return item && m_temporarySelectedItems.contains(item);
}

const StorageIconCollectionView::Overlay* StorageIconCollectionView::overlayAt(int row, Overlay::Kind kind) const
{
    for (const Overlay& overlay : m_overlays)
        if (overlay.kind == kind && overlay.widget && overlay.index.isValid() && overlay.index.row() == row)
            return &overlay;
    return nullptr;
}

StorageViewCellProgressIndicator* StorageIconCollectionView::uploadProgressIndicator(int row) const
{
    const Overlay* overlay = overlayAt(row, Overlay::Kind::uploadBar);
    return overlay ? static_cast<StorageViewCellProgressIndicator*>(overlay->widget.data()) : nullptr;
}

QWidget* StorageIconCollectionView::folderProgressIndicator(int row) const
{
    const Overlay* overlay = overlayAt(row, Overlay::Kind::spinner);
    return overlay ? overlay->widget.data() : nullptr;
}

QWidget* StorageIconCollectionView::showFolderProgress(int row)
{
    const auto item = m_model ? m_model->itemAt(row) : nullptr;
    if (!item)
        return nullptr;
    if (QWidget* shown = folderProgressIndicator(row))
        return shown;
    auto* spinner = new QWidget(viewport());
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    new WaitingView(spinner);
    m_overlays.push_back({Overlay::Kind::spinner, QPersistentModelIndex(m_model->index(row)), item, spinner});
    spinner->setGeometry(overlayRect(m_overlays.back()));
    spinner->show();
    return spinner;
}

void StorageIconCollectionView::syncUploadBar(int row)
{
    const auto item = m_model->itemAt(row);
    const bool uploading = item && item->state() == StorageItemState::uploading;
    auto* bar = uploadProgressIndicator(row);
    if (bar && (!uploading || bar->storageItem() != item)) {
        // At once, not later: its polling ends with it.
        delete bar;
        bar = nullptr;
        sweepOverlays();
    }
    if (!uploading)
        return;
    if (!bar) {
        bar = new StorageViewCellProgressIndicator(QRect(), StorageViewCellProgressIndicator::Style::bar, item,
                                                   viewport());
        m_overlays.push_back({Overlay::Kind::uploadBar, QPersistentModelIndex(m_model->index(row)), item, bar});
        bar->setGeometry(overlayRect(m_overlays.back()));
        bar->show();
    }
    bar->setValue(item->uploadProgress().value_or(0.0));
}

void StorageIconCollectionView::resetOverlays()
{
    for (Overlay& overlay : m_overlays) {
        if (overlay.kind == Overlay::Kind::uploadBar) {
            delete overlay.widget.data();
            continue;
        }
        const int row = overlay.widget ? m_model->rowOf(overlay.item.get()) : -1;
        if (row < 0)
            delete overlay.widget.data();
        else
            overlay.index = QPersistentModelIndex(m_model->index(row));
    }
    sweepOverlays();
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row)
        if (m_model->itemAt(row)->state() == StorageItemState::uploading)
            syncUploadBar(row);
    layoutOverlays();
}

void StorageIconCollectionView::sweepOverlays()
{
    std::erase_if(m_overlays, [](Overlay& overlay) {
        if (overlay.widget && overlay.index.isValid())
            return false;
        delete overlay.widget.data();
        return true;
    });
}

QRect StorageIconCollectionView::overlayRect(const Overlay& overlay) const
{
    const QRect tileRect = visualRect(overlay.index);
    const QRect inTile = overlay.kind == Overlay::Kind::uploadBar
                             ? StorageIconCollectionViewItemView::uploadBarRect(tileRect.size())
                             : StorageIconCollectionViewItemView::iconAreaRect(tileRect.size());
    return inTile.translated(tileRect.topLeft());
}

void StorageIconCollectionView::layoutOverlays()
{
    for (const Overlay& overlay : m_overlays)
        if (overlay.widget && overlay.index.isValid())
            overlay.widget->setGeometry(overlayRect(overlay));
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

bool StorageIconCollectionView::isFocusedGrid() const
{
    return window()->isActiveWindow() && QApplication::focusWidget() == this;
}

QModelIndex StorageIconCollectionView::indexAt(const QPoint& point) const
{
    const QModelIndex index = QListView::indexAt(point);
    if (!index.isValid())
        return index;
    const QRect rect = visualRect(index);
    return tile(index).hitTest(point - rect.topLeft(), rect.size()) ? index : QModelIndex();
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
    layoutOverlays();
}

void StorageIconCollectionView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    layoutOverlays();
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
    // By item, not row: rows that come or go under the band move the items along.
    std::unordered_set<std::shared_ptr<StorageItem>> items;
    if (m_model)
        for (const int row : rows)
            if (auto item = m_model->itemAt(row))
                items.insert(std::move(item));
    if (items == m_temporarySelectedItems)
        return;
    m_temporarySelectedItems = std::move(items);
    viewport()->update();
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
    // The tiles of the old and the new target paint their highlight from these.
    viewport()->update();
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
