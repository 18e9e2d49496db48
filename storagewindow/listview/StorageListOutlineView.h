// The tree inside the list view of a storage window. Beyond QTreeView it offers:
// - Ctrl+Down (open the selection) and Ctrl+Up (open the parent folder), taken before
//   QTreeView, which would move the current row;
// - a context menu on a right click, after selecting the clicked row when it is not
//   selected yet;
// - the drop side of drag and drop: it finds the folder a drop would go to, highlights
//   it (a folder row is filled; the shown folder gets the focus ring and a frame drawn
//   by every row) and carries the drop out;
// - the rows' drawing (drawRow) with that highlight under the cells' texts, and the
//   name cells' upload indicators kept in step with the model's rows;
// - a listing spinner drawn in place of a folder row's disclosure indicator while the
//   list view lists that folder (drawBranches).
// Its model hands each row's item through STORAGE_ITEM_ROLE.
//
// Drag events are handled here, never by QAbstractItemView, which would hand the data
// to the model. A drop reports the operation it carried out; a source must not take a
// move as leave to remove its rows, the storage does that. Its viewport accepts drops
// from the start; StorageViewDnD judges what they carry.
//
// Without an accessor (before the list view shows a folder) the commands, the menu and
// drops do nothing. Owned by the list view (Qt parent), which outlives the accessor
// pointer it sets. Main thread only.
#pragma once

#include <QPointer>
#include <QTreeView>
#include <memory>
#include <vector>

class FocusRingView;
class QTimer;
class StorageItem;
class StorageListOutlineViewAccessor;
class StorageViewDnD;

class StorageListOutlineView : public QTreeView {
    Q_OBJECT
public:
    // `dnd` is the list view's, shared with it; null makes one of the view's own.
    explicit StorageListOutlineView(std::shared_ptr<StorageViewDnD> dnd, QWidget* parent = nullptr);

    const std::shared_ptr<StorageViewDnD>& dnd() const { return m_dnd; }

    // Set by the list view each time it shows a folder.
    void setAccessor(StorageListOutlineViewAccessor* accessor) { m_accessor = accessor; }
    StorageListOutlineViewAccessor* accessor() const { return m_accessor; }
    void setRootItem(const std::shared_ptr<StorageItem>& item) { m_rootItem = item; }
    const std::shared_ptr<StorageItem>& rootItem() const { return m_rootItem; }

    // The row under a viewport point, whatever its column: an index of column 0.
    QModelIndex rowAt(const QPoint& position) const;
    // The folder a drop at a viewport point would go to: that of the row under it, or
    // the shown folder below the rows; none when that folder takes no drop.
    std::shared_ptr<StorageItem> dropTargetItem(const QPoint& position) const;

    // The drop highlight: the folder a drag would drop into, and whether that is the
    // shown folder.
    const std::shared_ptr<StorageItem>& dropTargetItem() const { return m_dropTargetItem; }
    bool isDropTarget() const { return m_isDropTarget; }
    // Moves the highlight to the folder, or removes it (null).
    void setDropTarget(const std::shared_ptr<StorageItem>& target);
    FocusRingView* focusRingView() const { return m_focusRingView; }

    // The spinner in the folder's row, in a square of the indicator's smaller side
    // centred where the indicator would be. Counted: each start takes one stop. A
    // timer turns every spinner while any is shown.
    void startSpinner(const std::shared_ptr<StorageItem>& item);
    void stopSpinner(const std::shared_ptr<StorageItem>& item);
    bool isSpinning(const StorageItem* item) const;

    void setModel(QAbstractItemModel* model) override;
    // Gives every row's name cell its upload indicator again; rows the model inserts or
    // changes are followed without it.
    void updateProgressIndicators();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void updateProgressIndicators(const QModelIndex& parent, int first, int last, bool recursive);

    const std::shared_ptr<StorageViewDnD> m_dnd;
    StorageListOutlineViewAccessor* m_accessor = nullptr;
    FocusRingView* m_focusRingView;  // child of the viewport, filling it
    std::shared_ptr<StorageItem> m_rootItem;
    bool m_isDropTarget = false;
    std::shared_ptr<StorageItem> m_dropTargetItem;
    QPointer<QAbstractItemModel> m_followedModel;
    std::vector<std::shared_ptr<StorageItem>> m_spinningItems;  // one entry per start
    QTimer* m_spinnerTimer;  // child
    int m_spinnerPhase = 0;
};
