// The rows of the icon view: one per cached child of the shown folder, in the sort
// order. The model keeps its own snapshot of the sorted children, taken at reload():
// the tree changes before it tells, and a cache dropped under the view must not leave
// rows standing over nothing. Every tree notice then changes the snapshot inside the
// matching begin/end calls, rows found by identity. Rows answer STORAGE_ITEM_ROLE, the
// display name as display data (and under STORAGE_ITEM_SORT_ROLE) and the tile's line
// under the name as STORAGE_ITEM_SUBTEXT_ROLE.
//
// A listing's page joins the rows in runs, one insertion per run of neighbouring new
// rows; sorted by date, a page of 1,000 makes about as many runs all over the folder.
// So that such a page costs one pass over the rows rather than one per run, the runs
// go in through a gap: while they do, the rows still to come hold a gap in the row
// vector right after the last run in, and a run moves only the rows between it and
// the run before (see rowAt).
//
// Owned by the icon view (Qt parent). Main thread only.
#pragma once

#include <QAbstractListModel>
#include <memory>
#include <unordered_set>
#include <vector>

#include "storage/StorageItem.h"
#include "storagewindow/StorageViewType.h"

class StorageIconViewModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<StorageItem>>;

    explicit StorageIconViewModel(QObject* parent = nullptr);

    // The folder and order the next reload() shows.
    void setRootItem(const std::shared_ptr<StorageItem>& root) { m_rootItem = root; }
    void setSortOrder(StorageViewSortOrder order) { m_sortOrder = order; }
    // A new snapshot of the shown folder's cached children (none when not cached).
    void reload();
    // reload() unless the rows are the cached children already, as after a listing
    // whose pages and end the model has followed: a reset of a big folder costs a sort
    // and a new layout, and drops the selection.
    void reloadUnlessInLine();

    // Null outside the rows.
    std::shared_ptr<StorageItem> itemAt(int row) const;
    // The row showing that very object, or -1.
    int rowOf(const StorageItem* item) const;
    // The rows in order (outside a change).
    const Items& items() const { return m_items; }

    void itemDidChange(const std::shared_ptr<StorageItem>& item);
    void didAddChild(const std::shared_ptr<StorageItem>& parent, const std::shared_ptr<StorageItem>& child);
    // Each child at its sorted place, one insertion per run of neighbouring new rows.
    void didAddChildren(const std::shared_ptr<StorageItem>& parent, const Items& children);
    void didRemoveChild(const std::shared_ptr<StorageItem>& parent, const std::shared_ptr<StorageItem>& child);
    void didReplaceChild(const std::shared_ptr<StorageItem>& parent, const std::shared_ptr<StorageItem>& oldChild,
                         const std::shared_ptr<StorageItem>& newChild);
    void didRemoveChildren(const std::shared_ptr<StorageItem>& parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool isShownFolder(const std::shared_ptr<StorageItem>& item) const;
    // Where the child goes among the rows to keep them sorted.
    int insertionRow(const std::shared_ptr<StorageItem>& child) const;
    void insertRow(const std::shared_ptr<StorageItem>& child);
    // The row's place in m_items: past the gap for rows after it.
    std::size_t rowAt(std::size_t row) const { return row < m_gapStart ? row : row + m_gapSize; }

    std::shared_ptr<StorageItem> m_rootItem;
    StorageViewSortOrder m_sortOrder = StorageViewSortOrder::none;
    Items m_items;
    // The items of the rows, for finding whether an item has one.
    std::unordered_set<const StorageItem*> m_shown;
    // Only while a page's runs go in: m_gapSize empty places at m_gapStart.
    std::size_t m_gapStart = 0;
    std::size_t m_gapSize = 0;
};
