// The icon view's grid: a QListView in icon mode (110 x 112 tiles, no spacing, 4 pixel
// margins, static, wrapping, extended selection with a rubber band) over the icon
// view's model, each row painted by its tile. Here also the pixel hit test (a click
// counts only on a tile's painted pixels), the start of a drag of the selected tiles
// and the double-click callback, and:
// - keys, taken before QListView: with nothing selected an arrow selects the first or
//   last tile; exactly Ctrl with Down or Up opens the selection or the parent folder
//   (through the accessor), with Delete, "[", "]", R, O, I, N or W it goes to the
//   window's key handling; everything else is QListView's;
// - a context menu on a right click, after selecting the clicked tile when it is not
//   selected yet; the Menu key opens none;
// - the drop side of drag and drop: the folder a drop would go to is highlighted (a
//   folder tile like a selected one; the shown folder by the focus ring around the
//   grid) and the drop is carried out by StorageViewDnD through the accessor. Drag
//   events are handled here, never by QAbstractItemView.
// - while the rubber band is dragged, the tiles under it are marked temporarily
//   selected until the mouse is released.
//
// The grid paints its rows from its model, each as a StorageIconCollectionViewItemView
// made for the paint; it keeps no object per row. What it keeps besides the model's
// rows is small: the items temporarily selected under the rubber band, the drop
// target, and the few widgets over tiles (the upload bar of each uploading item, the
// spinner of a folder being listed to open it), each tied to its row by a persistent
// index so that it moves along as rows come, go and are sorted. A reset (a new
// folder, a new order, a listing's end) makes the upload bars again and moves each
// spinner to its folder's new row.
//
// Owned by the icon view (Qt parent). Main thread only.
#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "storage/StorageItem.h"
#include "storagewindow/StorageViewType.h"
#include "storagewindow/iconview/StorageIconCollectionViewItemView.h"

class FocusRingView;
class QMimeData;
class StorageIconCollectionViewAccessor;
class StorageIconViewModel;
class StorageViewCellProgressIndicator;
class StorageViewDnD;

class StorageIconCollectionView : public QListView {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<StorageItem>>;
    using Comparator = bool (*)(const StorageItem&, const StorageItem&);

    static constexpr int SECTION_INSET = 4;

    // `accessor` is the owner.
    StorageIconCollectionView(QWidget* parent, std::shared_ptr<StorageViewDnD> dnd,
                              StorageIconCollectionViewAccessor* accessor);
    ~StorageIconCollectionView() override;

    // The grid's rows come from this model (not setModel()).
    void setIconModel(StorageIconViewModel* model);
    StorageIconViewModel* iconModel() const { return m_model; }

    void setRootItem(const std::shared_ptr<StorageItem>& item) { m_rootItem = item; }
    const std::shared_ptr<StorageItem>& rootItem() const { return m_rootItem; }
    void setSortOrder(StorageViewSortOrder order) { m_sortOrder = order; }
    StorageViewSortOrder sortOrder() const { return m_sortOrder; }
    // The items in the grid's order; none stays none.
    std::optional<Items> sortedItems(const std::optional<Items>& items) const;
    // The items in that order, equal keys kept as they were.
    static Items sortItems(Items items, StorageViewSortOrder order);
    // The order's comparator; null for none.
    static Comparator comparator(StorageViewSortOrder order);

    // Called with the grid after a double click; set by the owner.
    std::function<void(StorageIconCollectionView&)> doubleAction;
    // Makes the data of a drag of the items, for the drag to own; set by the owner.
    std::function<QMimeData*(const Items& items)> dragData;
    // Called when a drag started here has ended, with its operation and whether it was
    // dropped outside the application; its data may still wait for the target.
    std::function<void(Qt::DropAction operation, bool outside)> dragEnded;

    // The row's tile as the grid shows it now.
    StorageIconCollectionViewItemView tile(const QModelIndex& index) const;
    // Whether the row's item is under the rubber band being dragged.
    bool isTemporarySelected(int row) const;
    // The row's upload bar (while its item uploads), or null.
    StorageViewCellProgressIndicator* uploadProgressIndicator(int row) const;
    // Puts a spinner over the row's icon, which stays with the row's item until it is
    // deleted (or the item's row goes); answers it, null without such a row.
    QWidget* showFolderProgress(int row);
    // The row's spinner, or null.
    QWidget* folderProgressIndicator(int row) const;
    // Selected rows, ascending.
    std::vector<int> selectedRows() const;
    // Selects that row alone and makes it current, without scrolling to it.
    void selectRowOnly(int row);
    // The window is active and the focus is on the grid.
    bool isFocusedGrid() const;

    // Only painted pixels of a tile count.
    QModelIndex indexAt(const QPoint& point) const override;

    // The folder a drop at a viewport point would go to: the tile's item there or the
    // shown folder, as StorageViewDnD::canDropInto turns it; none when it takes no drop.
    std::shared_ptr<StorageItem> dropTargetItem(const QPoint& position) const;
    // The drop highlight: the folder a drag would drop into, and whether that is the
    // shown folder.
    const std::shared_ptr<StorageItem>& dropTargetItem() const { return m_dropTargetItem; }
    bool isDropTarget() const { return m_isDropTarget; }
    // Moves the highlight to the folder, or removes it (null).
    void setDropTargetItem(const std::shared_ptr<StorageItem>& target);
    FocusRingView* focusRingView() const { return m_focusRingView; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A widget over one tile.
    struct Overlay {
        enum class Kind { uploadBar, spinner };
        Kind kind;
        QPersistentModelIndex index;
        // The row's item when it was made: found again after a reset.
        std::shared_ptr<StorageItem> item;
        QPointer<QWidget> widget;
    };

    const Overlay* overlayAt(int row, Overlay::Kind kind) const;
    // Gives the row an upload bar while its item uploads, with its present progress,
    // and takes it away otherwise.
    void syncUploadBar(int row);
    // After a reset: spinners go to their items' new rows; upload bars are made again.
    void resetOverlays();
    // Forgets overlays whose widget or row is gone, deleting the widget.
    void sweepOverlays();
    // Puts each overlay over its tile: rows move on every layout, scroll and insertion.
    void layoutOverlays();
    QRect overlayRect(const Overlay& overlay) const;
    // Marks the items of the rows under the rubber band.
    void setTemporarySelectedRows(const std::vector<int>& rows);

    std::shared_ptr<StorageViewDnD> m_dnd;
    StorageIconCollectionViewAccessor* m_accessor;
    StorageIconViewModel* m_model = nullptr;
    std::shared_ptr<StorageItem> m_rootItem;
    StorageViewSortOrder m_sortOrder = StorageViewSortOrder::none;
    std::vector<Overlay> m_overlays;  // their widgets are children of the viewport
    std::shared_ptr<StorageItem> m_dropTargetItem;
    FocusRingView* m_focusRingView;  // child, filling the grid
    bool m_isDropTarget = false;
    std::unordered_set<std::shared_ptr<StorageItem>> m_temporarySelectedItems;
};
