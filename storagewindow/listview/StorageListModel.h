// The list view's model: four columns (name, date, size, type) over the shown folder's
// cached children and, below every folder row, that folder's cached children.
//
// The storage changes its cache first and tells afterwards, so the model never counts
// rows from the live cache: it keeps a snapshot of the children of every parent, in
// the shown order, and changes a snapshot only between the begin and end calls of a
// change. Items are found by identity; a notice about an item without a row (another
// folder, a late notice) changes nothing.
//
// Where the shown folder's FolderOption has listExpandable false, rows have no rows
// below them. The model never lists: folders not listed yet have no rows below and
// count as having children until listed.
//
// Every row's item is handed through STORAGE_ITEM_ROLE, every cell's text as display
// data and the value its column sorts by under STORAGE_ITEM_SORT_ROLE; the cells paint
// those texts.
// Owned by the list view (Qt parent). Main thread only.
#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "storage/StorageItem.h"
#include "storagewindow/StorageViewType.h"

class QMimeData;

class StorageListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<StorageItem>>;
    // New data for a drag of the items (in row order), for the caller to own; null for
    // no drag.
    using DragWriter = std::function<QMimeData*(const Items& items)>;

    explicit StorageListModel(QObject* parent = nullptr);
    ~StorageListModel() override;

    // The cached children sorted by the order; descending is the ascending result
    // reversed. None for none.
    static std::optional<Items> sortedItems(const std::optional<Items>& items, StorageViewSortOrder order,
                                            bool ascending);

    // Shows the folder's cached children, and theirs below; a reset.
    void setRootItem(const std::shared_ptr<StorageItem>& item);
    const std::shared_ptr<StorageItem>& rootItem() const { return m_rootItem; }
    // A new order re-sorts every snapshot in place (rows keep their expansion).
    void setSortOrder(StorageViewSortOrder order, bool ascending);
    StorageViewSortOrder sortOrder() const { return m_sortOrder; }
    bool isSortAscending() const { return m_isSortAscending; }
    void setColumnTitles(const QStringList& titles);
    void setDragWriter(DragWriter writer) { m_dragWriter = std::move(writer); }
    // The folders that count as having children whatever their cache says (those being
    // listed for a row). Owned by the list view, which outlives the model.
    void setTemporaryExpandableItems(const Items* items) { m_temporaryExpandableItems = items; }
    // Whether rows below the shown folder's rows may open.
    bool isListExpandable() const { return m_listExpandable; }

    // Brings every snapshot in line with the caches (rows of items gone leave, new
    // children join), then sorts again; rows already as a fresh fill makes them change
    // nothing and signal nothing.
    void reloadData();

    // Brings the snapshot below the item's row in line with its cache and tells the
    // views the row changed (whether it opens may have).
    void reloadItem(const std::shared_ptr<StorageItem>& item);

    // The row's index of the item in column 0, or invalid when it has no row.
    QModelIndex indexOf(const std::shared_ptr<StorageItem>& item) const;

    // The storage's notices.
    void itemDidChange(const std::shared_ptr<StorageItem>& item);
    void itemDidAddChild(const std::shared_ptr<StorageItem>& parent, const std::shared_ptr<StorageItem>& child);
    // Each child at its sorted place, one insertion per run of neighbouring new rows.
    void itemDidAddChildren(const std::shared_ptr<StorageItem>& parent, const Items& children);
    // Removes the child's own row, found by identity: the index the storage gives is
    // the child's place in its unsorted cache, which is another row under any order.
    void itemDidRemoveChild(const std::shared_ptr<StorageItem>& parent, const std::shared_ptr<StorageItem>& child);
    void itemDidReplaceChild(const std::shared_ptr<StorageItem>& parent, const std::shared_ptr<StorageItem>& oldChild,
                             const std::shared_ptr<StorageItem>& newChild);
    // Removes the rows of those children that have rows.
    void itemDidRemoveChildren(const std::shared_ptr<StorageItem>& parent, const Items& children);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    struct Node;

    Node* nodeOf(const QModelIndex& index) const;
    Node* nodeOf(const StorageItem* item) const;
    QModelIndex indexOf(const Node* node, int column = 0) const;
    int rowOf(const Node* node) const;
    // The node's rows as the views see them: without the gap of a page being spread.
    std::size_t rowCountOf(const Node& node) const;
    Node* childAt(const Node& node, std::size_t row) const;
    // Fills the node's snapshot (and below) from the caches; no signals.
    void fill(Node& node);
    // Brings the snapshots in line and sorts them; the hint goes with the layout change.
    void reloadRows(LayoutChangeHint hint);
    void forget(Node& node);
    void sortChildren(Node& node);
    void sync(Node& node);
    // Whether the node's rows, and those below, are already what a fresh fill of the
    // caches would make: then a reload has nothing to change.
    bool isInLine(const Node& node) const;
    bool opensBelow(const Node& node) const;
    bool isTemporaryExpandable(const StorageItem* item) const;
    void removeNodeRows(Node& parent, std::vector<int> rows);

    // While itemDidAddChildren spreads a page's runs over a big folder's rows, the rows
    // not yet passed lie behind a gap of empty places in that folder's vector, so that
    // every run costs its own rows instead of moving all the rows after it.
    struct Gap {
        const Node* parent = nullptr;
        std::size_t start = 0;
        std::size_t size = 0;
    };

    std::shared_ptr<StorageItem> m_rootItem;
    std::unique_ptr<Node> m_root;
    Gap m_gap;
    std::unordered_map<const StorageItem*, Node*> m_nodes;
    StorageViewSortOrder m_sortOrder = StorageViewSortOrder::none;
    bool m_isSortAscending = true;
    bool m_listExpandable = true;
    const Items* m_temporaryExpandableItems = nullptr;
    QStringList m_titles;
    DragWriter m_dragWriter;
};
