// The icon view's grid: a QListView in icon mode (110 x 112 tiles, no spacing, 4 pixel
// margins, static, wrapping, extended selection with a rubber band) over the icon
// view's model, each row painted by its tile. Here also the pixel hit test (a click
// counts only on a tile's painted pixels), the start of a drag of the selected tiles
// and the double-click callback.
//
// StorageIconCollectionViewItem is the grid's object for one row: the row's flags and
// its tile. The grid keeps one per model row, moved along as rows come and go.
//
// Owned by the icon view (Qt parent). Main thread only.
#pragma once

#include <QListView>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "storage/StorageItem.h"
#include "storagewindow/StorageViewType.h"
#include "storagewindow/iconview/StorageIconCollectionViewItemView.h"

class StorageIconCollectionView;
class StorageIconCollectionViewAccessor;
class StorageIconViewModel;
class StorageViewDnD;

class StorageIconCollectionViewItem : public QObject {
    Q_OBJECT
public:
    StorageIconCollectionViewItem(StorageIconCollectionView& collectionView, int row);

    StorageIconCollectionViewItemView* view() const { return m_view; }
    StorageIconCollectionView* collectionView() const { return m_collectionView; }
    int row() const { return m_row; }
    void setRow(int row) { m_row = row; }
    bool isSelected() const;
    bool isTemporarySelected() const { return m_isTemporarySelected; }
    void setTemporarySelected(bool selected);
    bool isDropTarget() const { return m_isDropTarget; }
    void setDropTarget(bool target);

private:
    QPointer<StorageIconCollectionView> m_collectionView;
    QPointer<StorageIconCollectionViewItemView> m_view;
    int m_row;
    bool m_isTemporarySelected = false;
    bool m_isDropTarget = false;
};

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
    // Called when a drag started here has ended, with its operation and whether it was
    // dropped outside the application.
    std::function<void(Qt::DropAction operation, bool outside)> dragEnded;

    // The row's object, or null.
    StorageIconCollectionViewItem* itemAt(int row) const;
    // Selected rows, ascending.
    std::vector<int> selectedRows() const;
    // The window is active and the focus is on the grid.
    bool isFocusedGrid() const;

    // Only painted pixels of a tile count.
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void syncItems();
    void layoutTiles();

    std::shared_ptr<StorageViewDnD> m_dnd;
    StorageIconCollectionViewAccessor* m_accessor;
    StorageIconViewModel* m_model = nullptr;
    std::shared_ptr<StorageItem> m_rootItem;
    StorageViewSortOrder m_sortOrder = StorageViewSortOrder::none;
    std::vector<StorageIconCollectionViewItem*> m_items;  // children, one per row
};
