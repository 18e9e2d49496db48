#include "storagewindow/listview/StorageListModel.h"

#include <QMimeData>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "lib/Constants.h"
#include "storage/FolderOption.h"
#include "storage/StorageItemUtil.h"
#include "storagewindow/StorageItemRole.h"
#include "storagewindow/StorageItemPlacement.h"
#include "storagewindow/StorageItemSort.h"
#include "storagewindow/StorageItemText.h"

struct StorageListModel::Node {
    std::shared_ptr<StorageItem> item;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // The fields below fit in the 8 bytes the allocator rounds a node up to anyway: a
    // folder of 100,000 rows has as many nodes.
    // Where the node was last seen among its siblings; rows move, so only where a
    // search for it starts.
    mutable std::uint32_t rowHint = 0;
    // Scratch of sync: the item is still in its parent's cache.
    bool isCached = false;
    // The item's isFolder, read once: a layout asks it of every row, and reaching into
    // each item of a big folder costs more than the rest of the layout. Reset with the item.
    mutable bool isFolderKnown = false;
    mutable bool folder = false;

    bool isFolder() const
    {
        if (!isFolderKnown) {
            folder = item->isFolder();
            isFolderKnown = true;
        }
        return folder;
    }
};

namespace {

constexpr int COLUMN_COUNT = 4;

}  // namespace

StorageListModel::StorageListModel(QObject* parent) : QAbstractItemModel(parent), m_root(std::make_unique<Node>()) {}

StorageListModel::~StorageListModel() = default;

std::optional<StorageListModel::Items> StorageListModel::sortedItems(const std::optional<Items>& items,
                                                                     StorageViewSortOrder order, bool ascending)
{
    if (!items)
        return std::nullopt;
    Items sorted = *items;
    storageitemsort::sort(sorted, order, [](const auto& item) -> const StorageItem& { return *item; });
    if (!ascending && sorted.size() >= 2)
        std::reverse(sorted.begin(), sorted.end());
    return sorted;
}

void StorageListModel::setRootItem(const std::shared_ptr<StorageItem>& item)
{
    beginResetModel();
    m_nodes.clear();
    m_rootItem = item;
    m_root = std::make_unique<Node>();
    m_root->item = item;
    const auto option = item ? item->folderOption() : std::nullopt;
    m_listExpandable = !option || option->listExpandable;
    if (item) {
        m_nodes[item.get()] = m_root.get();
        fill(*m_root);
    }
    endResetModel();
}

void StorageListModel::fill(Node& node)
{
    const auto sorted = sortedItems(node.item->children(), m_sortOrder, m_isSortAscending);
    if (!sorted)
        return;
    for (const auto& child : *sorted) {
        // One row per item: a child seen twice (or the shown folder itself) is skipped.
        if (!child || m_nodes.contains(child.get()))
            continue;
        auto made = std::make_unique<Node>();
        made->item = child;
        made->parent = &node;
        made->rowHint = std::uint32_t(node.children.size());
        m_nodes[child.get()] = made.get();
        node.children.push_back(std::move(made));
        if (child->isFolder() && opensBelow(*node.children.back()))
            fill(*node.children.back());
    }
}

bool StorageListModel::opensBelow(const Node& node) const
{
    return &node == m_root.get() || m_listExpandable;
}

bool StorageListModel::isTemporaryExpandable(const StorageItem* item) const
{
    return m_temporaryExpandableItems &&
           std::any_of(m_temporaryExpandableItems->begin(), m_temporaryExpandableItems->end(),
                       [item](const auto& temporary) { return temporary.get() == item; });
}

void StorageListModel::forget(Node& node)
{
    for (const auto& child : node.children) {
        forget(*child);
        m_nodes.erase(child->item.get());
    }
    node.children.clear();
}

void StorageListModel::setSortOrder(StorageViewSortOrder order, bool ascending)
{
    m_sortOrder = order;
    m_isSortAscending = ascending;
    reloadRows(VerticalSortHint);
}

void StorageListModel::setColumnTitles(const QStringList& titles)
{
    m_titles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, COLUMN_COUNT - 1);
}

void StorageListModel::reloadData()
{
    reloadRows(NoLayoutChangeHint);
}

void StorageListModel::reloadRows(LayoutChangeHint hint)
{
    if (!m_rootItem)
        return;
    // The end of a listing whose pages came as notices finds every row in place: telling
    // the views of a layout change would have them walk a big folder's rows again.
    if (hint == NoLayoutChangeHint && isInLine(*m_root))
        return;
    sync(*m_root);
    // A re-sort keeps the rows (and their expansion); a reset would collapse them all.
    emit layoutAboutToBeChanged({}, hint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<Node*, int>> kept;
    kept.reserve(std::size_t(before.size()));
    for (const QModelIndex& index : before)
        kept.emplace_back(nodeOf(index), index.column());
    sortChildren(*m_root);
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [node, column] : kept)
        after.push_back(node ? indexOf(node, column) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, hint);
}

void StorageListModel::sortChildren(Node& node)
{
    if (m_sortOrder == StorageViewSortOrder::none) {
        // The order of the cache; a snapshot item no longer cached goes last.
        const auto cached = node.item->children();
        std::unordered_map<const StorageItem*, std::size_t> cachePlace;
        if (cached) {
            for (std::size_t i = 0; i < cached->size(); ++i)
                cachePlace.emplace((*cached)[i].get(), i);
        }
        const auto place = [&](const Node& n) {
            const auto found = cachePlace.find(n.item.get());
            return found == cachePlace.end() ? cachePlace.size() : found->second;
        };
        std::stable_sort(node.children.begin(), node.children.end(),
                         [&](const auto& a, const auto& b) { return place(*a) < place(*b); });
    } else {
        storageitemsort::sort(node.children, m_sortOrder,
                              [](const auto& child) -> const StorageItem& { return *child->item; });
    }
    if (!m_isSortAscending && node.children.size() >= 2)
        std::reverse(node.children.begin(), node.children.end());
    for (std::size_t row = 0; row < node.children.size(); ++row) {
        Node& child = *node.children[row];
        child.rowHint = std::uint32_t(row);
        if (!child.children.empty())
            sortChildren(child);
    }
}

void StorageListModel::sync(Node& node)
{
    if (!opensBelow(node))
        return;
    const auto cached = node.item->children();
    // The rows whose item is still cached are marked through the item map: a set of
    // a big folder's cache cost more than the rest of a re-sort.
    if (cached) {
        for (const auto& child : *cached) {
            Node* shown = child ? nodeOf(child.get()) : nullptr;
            if (shown && shown->parent == &node)
                shown->isCached = true;
        }
    }
    std::vector<int> gone;
    for (std::size_t row = 0; row < node.children.size(); ++row) {
        Node& child = *node.children[row];
        if (!child.isCached)
            gone.push_back(int(row));
        child.isCached = false;
    }
    removeNodeRows(node, gone);
    if (cached && node.children.empty()) {
        // A folder just listed: all its rows in one insertion.
        Node staged;
        staged.item = node.item;
        staged.parent = node.parent;
        fill(staged);
        if (!staged.children.empty()) {
            beginInsertRows(indexOf(&node), 0, int(staged.children.size()) - 1);
            for (auto& child : staged.children) {
                child->parent = &node;
                node.children.push_back(std::move(child));
            }
            endInsertRows();
        }
    } else if (cached) {
        Items added;
        for (const auto& child : *cached) {
            if (child && !m_nodes.contains(child.get()))
                added.push_back(child);
        }
        if (!added.empty())
            itemDidAddChildren(node.item, added);
    }
    for (const auto& child : node.children) {
        // A file's row has nothing below to bring in line.
        if (!child->children.empty() || child->isFolder())
            sync(*child);
    }
}

bool StorageListModel::isInLine(const Node& node) const
{
    if (!opensBelow(node))
        return true;
    const auto cachedCount = node.item->childCount();
    if (!cachedCount)
        return node.children.empty();
    const std::size_t count = node.children.size();
    if (*cachedCount != count)
        return false;
    // Fill sorts the cache by key, equal keys in the cache's order, and reverses that
    // when descending. Rather than sorting a copy of a big folder's cache to compare
    // (it cost a listing's end more than everything else), each row's key is read once
    // and each row's place in the cache found through the item map.
    const bool byText = storageitemsort::isByText(m_sortOrder);
    std::vector<std::uint64_t> numbers(count);
    std::vector<std::string> texts(byText ? count : 0);
    std::string unused;
    std::vector<const Node*> below;
    for (std::size_t row = 0; row < count; ++row) {
        const Node& child = *node.children[row];
        child.rowHint = std::uint32_t(row);
        numbers[row] = storageitemsort::keyOf(*child.item, m_sortOrder, byText ? texts[row] : unused);
        if (!child.children.empty() || child.isFolder())
            below.push_back(&child);
    }
    constexpr std::size_t NO_PLACE = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> cachePlace(count, NO_PLACE);
    std::size_t place = 0;
    bool shownOnce = true;
    node.item->forEachChild([&](const StorageItem* item) {
        const Node* shown = shownOnce && item ? nodeOf(item) : nullptr;
        // Not shown here, or cached twice.
        if (!shown || shown->parent != &node || cachePlace[shown->rowHint] != NO_PLACE) {
            shownOnce = false;
            return;
        }
        cachePlace[shown->rowHint] = place++;
    });
    if (!shownOnce || place != count)
        return false;
    for (std::size_t row = 1; row < count; ++row) {
        // Where this row goes against the one above in the ascending order.
        int compared = numbers[row] < numbers[row - 1] ? -1 : numbers[row] > numbers[row - 1] ? 1 : 0;
        if (compared == 0 && byText)
            compared = texts[row].compare(texts[row - 1]);
        if (compared == 0)
            compared = cachePlace[row] < cachePlace[row - 1] ? -1 : 1;
        if ((compared > 0) != m_isSortAscending)
            return false;
    }
    return std::all_of(below.begin(), below.end(), [this](const Node* child) { return isInLine(*child); });
}

void StorageListModel::reloadItem(const std::shared_ptr<StorageItem>& item)
{
    Node* node = item ? nodeOf(item.get()) : nullptr;
    if (!node || node == m_root.get())
        return;
    sync(*node);
    const QModelIndex index = indexOf(node);
    emit dataChanged(index, index.siblingAtColumn(COLUMN_COUNT - 1));
}

void StorageListModel::removeNodeRows(Node& parent, std::vector<int> rows)
{
    // Finding the parent's row is a search among its siblings: not for nothing.
    if (rows.empty())
        return;
    std::sort(rows.begin(), rows.end());
    const QModelIndex parentIndex = indexOf(&parent);
    // One removal per run of neighbouring rows, from the bottom up.
    while (!rows.empty()) {
        const int last = rows.back();
        int first = last;
        rows.pop_back();
        while (!rows.empty() && rows.back() == first - 1) {
            first = rows.back();
            rows.pop_back();
        }
        beginRemoveRows(parentIndex, first, last);
        for (int row = first; row <= last; ++row) {
            Node& child = *parent.children[std::size_t(row)];
            forget(child);
            m_nodes.erase(child.item.get());
        }
        parent.children.erase(parent.children.begin() + first, parent.children.begin() + last + 1);
        endRemoveRows();
    }
}

StorageListModel::Node* StorageListModel::nodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return m_root.get();
    return static_cast<Node*>(index.internalPointer());
}

StorageListModel::Node* StorageListModel::nodeOf(const StorageItem* item) const
{
    const auto found = m_nodes.find(item);
    return found == m_nodes.end() ? nullptr : found->second;
}

int StorageListModel::rowOf(const Node* node) const
{
    if (!node || !node->parent)
        return -1;
    const auto& siblings = node->parent->children;
    const std::size_t count = siblings.size();
    // Outwards from the hint: a row costs as many steps as rows came or went before it
    // since it was last found, not its place in a folder of 100,000. The gap's places
    // are empty, so they never match.
    const std::size_t hint = std::min(std::size_t(node->rowHint), count);
    for (std::size_t step = 0; hint + step < count || step < hint; ++step) {
        for (const std::size_t place : {hint + step, hint - step - 1}) {
            if (place < count && siblings[place].get() == node) {
                node->rowHint = std::uint32_t(place);
                const bool behindGap = m_gap.parent == node->parent && place >= m_gap.start;
                return int(behindGap ? place - m_gap.size : place);
            }
        }
    }
    return -1;
}

std::size_t StorageListModel::rowCountOf(const Node& node) const
{
    return node.children.size() - (m_gap.parent == &node ? m_gap.size : 0);
}

StorageListModel::Node* StorageListModel::childAt(const Node& node, std::size_t row) const
{
    const bool behindGap = m_gap.parent == &node && row >= m_gap.start;
    return node.children[behindGap ? row + m_gap.size : row].get();
}

QModelIndex StorageListModel::indexOf(const Node* node, int column) const
{
    const int row = rowOf(node);
    if (row < 0)
        return {};
    return createIndex(row, column, const_cast<Node*>(node));
}

QModelIndex StorageListModel::indexOf(const std::shared_ptr<StorageItem>& item) const
{
    if (!item)
        return {};
    return indexOf(nodeOf(item.get()));
}

void StorageListModel::itemDidChange(const std::shared_ptr<StorageItem>& item)
{
    const QModelIndex first = indexOf(item);
    if (first.isValid())
        emit dataChanged(first, first.siblingAtColumn(COLUMN_COUNT - 1));
}

void StorageListModel::itemDidAddChild(const std::shared_ptr<StorageItem>& parent,
                                       const std::shared_ptr<StorageItem>& child)
{
    Node* parentNode = parent ? nodeOf(parent.get()) : nullptr;
    if (!parentNode || !child || m_nodes.contains(child.get()) || !opensBelow(*parentNode))
        return;
    const auto sorted = sortedItems(parent->children(), m_sortOrder, m_isSortAscending);
    if (!sorted)
        return;
    const auto at = std::find(sorted->begin(), sorted->end(), child);
    if (at == sorted->end())
        return;
    // Its sorted place among the rows the snapshot holds now.
    std::unordered_map<const StorageItem*, std::size_t> place;
    for (std::size_t i = 0; i < sorted->size(); ++i)
        place.emplace((*sorted)[i].get(), i);
    const std::size_t childPlace = std::size_t(at - sorted->begin());
    int row = 0;
    for (const auto& sibling : parentNode->children) {
        const auto found = place.find(sibling->item.get());
        if (found != place.end() && found->second < childPlace)
            ++row;
    }
    auto made = std::make_unique<Node>();
    made->item = child;
    made->parent = parentNode;
    beginInsertRows(indexOf(parentNode), row, row);
    m_nodes[child.get()] = made.get();
    Node& node = *made;
    parentNode->children.insert(parentNode->children.begin() + row, std::move(made));
    if (child->isFolder() && opensBelow(node))
        fill(node);
    endInsertRows();
}

void StorageListModel::itemDidAddChildren(const std::shared_ptr<StorageItem>& parent, const Items& children)
{
    Node* parentNode = parent ? nodeOf(parent.get()) : nullptr;
    if (!parentNode || !opensBelow(*parentNode))
        return;
    const auto cached = parent->children();
    if (!cached)
        return;
    Items fresh;
    fresh.reserve(children.size());
    for (const auto& child : children)
        if (child && !m_nodes.contains(child.get()))
            fresh.push_back(child);
    const auto placed = storageitemplacement::place(
        parentNode->children, [](const auto& node) { return node->item.get(); }, fresh, *cached, m_sortOrder,
        m_isSortAscending);
    if (placed.empty())
        return;
    const QModelIndex parentIndex = indexOf(parentNode);
    m_gap.parent = parentNode;
    std::vector<Node*> folders;
    storageitemplacement::insertRuns(
        parentNode->children, placed, m_gap.start, m_gap.size,
        [&](std::size_t at, std::size_t count) { beginInsertRows(parentIndex, int(at), int(at + count) - 1); },
        [&](const storageitemplacement::Placed& entry, std::size_t row) {
            auto made = std::make_unique<Node>();
            made->item = entry.item;
            made->parent = parentNode;
            made->rowHint = std::uint32_t(row);
            m_nodes[made->item.get()] = made.get();
            if (made->item->isFolder() && opensBelow(*made))
                folders.push_back(made.get());
            return made;
        },
        [&] {
            for (Node* folder : std::exchange(folders, {}))
                fill(*folder);
            endInsertRows();
        });
    m_gap = {};
}

void StorageListModel::itemDidRemoveChild(const std::shared_ptr<StorageItem>& parent,
                                          const std::shared_ptr<StorageItem>& child)
{
    Node* node = child ? nodeOf(child.get()) : nullptr;
    if (!node || !node->parent || node->parent->item != parent)
        return;
    removeNodeRows(*node->parent, {rowOf(node)});
}

void StorageListModel::itemDidReplaceChild(const std::shared_ptr<StorageItem>& parent,
                                           const std::shared_ptr<StorageItem>& oldChild,
                                           const std::shared_ptr<StorageItem>& newChild)
{
    Node* node = oldChild ? nodeOf(oldChild.get()) : nullptr;
    if (!node || !node->parent || node->parent->item != parent || !newChild)
        return;
    if (m_nodes.contains(newChild.get())) {
        // The new child has a row already: the old one only leaves.
        removeNodeRows(*node->parent, {rowOf(node)});
        return;
    }
    const QModelIndex index = indexOf(node);
    if (!node->children.empty()) {
        beginRemoveRows(index, 0, int(node->children.size()) - 1);
        forget(*node);
        endRemoveRows();
    }
    m_nodes.erase(oldChild.get());
    node->item = newChild;
    node->isFolderKnown = false;
    m_nodes[newChild.get()] = node;
    if (newChild->isFolder() && opensBelow(*node)) {
        // Children already shown elsewhere are skipped, so count what the fill made.
        Node staged;
        staged.item = newChild;
        fill(staged);
        if (!staged.children.empty()) {
            beginInsertRows(index, 0, int(staged.children.size()) - 1);
            for (auto& child : staged.children) {
                child->parent = node;
                node->children.push_back(std::move(child));
            }
            endInsertRows();
        }
    }
    emit dataChanged(index, index.siblingAtColumn(COLUMN_COUNT - 1));
}

void StorageListModel::itemDidRemoveChildren(const std::shared_ptr<StorageItem>& parent, const Items& children)
{
    Node* parentNode = parent ? nodeOf(parent.get()) : nullptr;
    if (!parentNode)
        return;
    std::vector<int> rows;
    for (const auto& child : children) {
        Node* node = child ? nodeOf(child.get()) : nullptr;
        if (node && node->parent == parentNode)
            rows.push_back(rowOf(node));
    }
    removeNodeRows(*parentNode, rows);
}

QModelIndex StorageListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= COLUMN_COUNT || (parent.isValid() && parent.column() != 0))
        return {};
    const Node* node = nodeOf(parent);
    if (!node || std::size_t(row) >= rowCountOf(*node))
        return {};
    return createIndex(row, column, childAt(*node, std::size_t(row)));
}

QModelIndex StorageListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const Node* node = nodeOf(child);
    return node && node->parent ? indexOf(node->parent) : QModelIndex();
}

int StorageListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const Node* node = nodeOf(parent);
    return node ? int(rowCountOf(*node)) : 0;
}

int StorageListModel::columnCount(const QModelIndex&) const
{
    return COLUMN_COUNT;
}

bool StorageListModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return rowCountOf(*m_root) > 0;
    if (parent.column() != 0)
        return false;
    const Node* node = nodeOf(parent);
    // A folder being listed for its row shows the listing in place of its indicator.
    if (isTemporaryExpandable(node->item.get()))
        return true;
    if (!m_listExpandable)
        return false;
    if (rowCountOf(*node) > 0)
        return true;
    if (!node->isFolder())
        return false;
    // Not listed yet: it may hold something.
    const auto cached = node->item->children();
    return !cached || !cached->empty();
}

QVariant StorageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    const StorageItem& item = *node->item;
    switch (role) {
    case STORAGE_ITEM_ROLE:
        return storageItemVariant(node->item);
    case Qt::DisplayRole:
        return storageitemtext::columnText(item, index.column());
    case STORAGE_ITEM_SORT_ROLE:
        // The columns are numbered as the orders are.
        return storageitemtext::sortValue(item, StorageViewSortOrder(index.column()));
    default:
        return {};
    }
}

QVariant StorageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
        return m_titles[section];
    return {};
}

Qt::ItemFlags StorageListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList StorageListModel::mimeTypes() const
{
    return {QString::fromStdString(PBOARD_TYPE_DND_INTERNAL)};
}

QMimeData* StorageListModel::mimeData(const QModelIndexList& indexes) const
{
    // One entry per row, in the rows' order on screen.
    std::vector<QModelIndex> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.model() == this)
            rows.push_back(index.siblingAtColumn(0));
    }
    const auto before = [](QModelIndex a, QModelIndex b) {
        // Compare the paths of rows from the top.
        std::vector<int> pa, pb;
        for (; a.isValid(); a = a.parent())
            pa.insert(pa.begin(), a.row());
        for (; b.isValid(); b = b.parent())
            pb.insert(pb.begin(), b.row());
        return pa < pb;
    };
    std::sort(rows.begin(), rows.end(), before);
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    Items items;
    for (const QModelIndex& row : rows) {
        if (auto item = storageItemAt(row))
            items.push_back(std::move(item));
    }
    if (items.empty() || !m_dragWriter)
        return nullptr;
    return m_dragWriter(items);
}

Qt::DropActions StorageListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}
