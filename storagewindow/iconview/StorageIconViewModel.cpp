#include "storagewindow/iconview/StorageIconViewModel.h"

#include <algorithm>
#include <unordered_set>

#include "storagewindow/StorageItemPlacement.h"
#include "storagewindow/StorageItemRole.h"
#include "storagewindow/StorageItemText.h"
#include "storagewindow/iconview/StorageIconCollectionView.h"

namespace {

bool holds(const std::optional<StorageItem::Children>& children, const StorageItem* item)
{
    return children && std::any_of(children->begin(), children->end(),
                                   [item](const auto& child) { return child.get() == item; });
}

}  // namespace

StorageIconViewModel::StorageIconViewModel(QObject* parent) : QAbstractListModel(parent) {}

void StorageIconViewModel::reload()
{
    beginResetModel();
    const auto children = m_rootItem ? m_rootItem->children() : std::nullopt;
    m_items = children ? StorageIconCollectionView::sortItems(*children, m_sortOrder) : Items{};
    m_shown.clear();
    m_shown.reserve(m_items.size());
    for (const auto& item : m_items)
        m_shown.insert(item.get());
    endResetModel();
}

void StorageIconViewModel::reloadUnlessInLine()
{
    const auto children = m_rootItem ? m_rootItem->children() : std::nullopt;
    const bool inLine = children && children->size() == m_items.size()
                        && std::all_of(children->begin(), children->end(),
                                       [this](const auto& child) { return m_shown.contains(child.get()); });
    if (!inLine)
        reload();
}

std::shared_ptr<StorageItem> StorageIconViewModel::itemAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_items[rowAt(std::size_t(row))];
}

int StorageIconViewModel::rowOf(const StorageItem* item) const
{
    if (!item || !m_shown.contains(item))
        return -1;
    // The gap's places are empty, so they never match.
    const auto found = std::find_if(m_items.begin(), m_items.end(), [item](const auto& shown) { return shown.get() == item; });
    if (found == m_items.end())
        return -1;
    const std::size_t at = std::size_t(found - m_items.begin());
    return int(at < m_gapStart ? at : at - m_gapSize);
}

bool StorageIconViewModel::isShownFolder(const std::shared_ptr<StorageItem>& item) const
{
    return m_rootItem && item.get() == m_rootItem.get();
}

int StorageIconViewModel::insertionRow(const std::shared_ptr<StorageItem>& child) const
{
    const auto less = StorageIconCollectionView::comparator(m_sortOrder);
    if (!less) {
        // Unsorted rows follow the cache, where the child already is.
        const auto children = m_rootItem->children();
        const auto at = std::find(children->begin(), children->end(), child);
        return int(std::min<std::size_t>(std::size_t(at - children->begin()), m_items.size()));
    }
    const auto at = std::upper_bound(m_items.begin(), m_items.end(), child,
                                     [less](const auto& a, const auto& b) { return less(*a, *b); });
    return int(at - m_items.begin());
}

void StorageIconViewModel::insertRow(const std::shared_ptr<StorageItem>& child)
{
    const int row = insertionRow(child);
    beginInsertRows(QModelIndex(), row, row);
    m_items.insert(m_items.begin() + row, child);
    m_shown.insert(child.get());
    endInsertRows();
}

void StorageIconViewModel::itemDidChange(const std::shared_ptr<StorageItem>& item)
{
    const int row = rowOf(item.get());
    if (row < 0)
        return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}

void StorageIconViewModel::didAddChild(const std::shared_ptr<StorageItem>& parent, const std::shared_ptr<StorageItem>& child)
{
    if (!isShownFolder(parent) || !child || m_shown.contains(child.get()) || !holds(parent->children(), child.get()))
        return;
    insertRow(child);
}

void StorageIconViewModel::didAddChildren(const std::shared_ptr<StorageItem>& parent, const Items& children)
{
    if (!isShownFolder(parent) || children.empty())
        return;
    const auto cached = parent->children();
    if (!cached)
        return;
    // Children with a row already stay where they are.
    std::unordered_set<const StorageItem*> seen;
    Items added;
    for (const auto& child : children)
        if (child && !m_shown.contains(child.get()) && seen.insert(child.get()).second)
            added.push_back(child);
    const auto placed = storageitemplacement::place(
        m_items, [](const auto& item) { return item.get(); }, added, *cached, m_sortOrder, true);
    storageitemplacement::insertRuns(
        m_items, placed, m_gapStart, m_gapSize,
        [this](std::size_t at, std::size_t count) { beginInsertRows(QModelIndex(), int(at), int(at + count) - 1); },
        [this](const storageitemplacement::Placed& entry, std::size_t) {
            m_shown.insert(entry.item.get());
            return entry.item;
        },
        [this] { endInsertRows(); });
}

void StorageIconViewModel::didRemoveChild(const std::shared_ptr<StorageItem>& parent,
                                          const std::shared_ptr<StorageItem>& child)
{
    if (!isShownFolder(parent))
        return;
    const int row = rowOf(child.get());
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_items.erase(m_items.begin() + row);
    m_shown.erase(child.get());
    endRemoveRows();
}

void StorageIconViewModel::didReplaceChild(const std::shared_ptr<StorageItem>& parent,
                                           const std::shared_ptr<StorageItem>& oldChild,
                                           const std::shared_ptr<StorageItem>& newChild)
{
    if (!isShownFolder(parent) || !newChild || !holds(parent->children(), newChild.get()))
        return;
    const int row = rowOf(oldChild.get());
    if (row < 0) {
        didAddChild(parent, newChild);
        return;
    }
    const auto less = StorageIconCollectionView::comparator(m_sortOrder);
    const std::size_t at = std::size_t(row);
    const bool staysInOrder = !less || ((at == 0 || !less(*newChild, *m_items[at - 1]))
                                        && (at + 1 == m_items.size() || !less(*m_items[at + 1], *newChild)));
    if (staysInOrder) {
        m_items[at] = newChild;
        m_shown.erase(oldChild.get());
        m_shown.insert(newChild.get());
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_items.erase(m_items.begin() + row);
    m_shown.erase(oldChild.get());
    endRemoveRows();
    insertRow(newChild);
}

void StorageIconViewModel::didRemoveChildren(const std::shared_ptr<StorageItem>& parent)
{
    if (!isShownFolder(parent) || m_items.empty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_items.size()) - 1);
    m_items.clear();
    m_shown.clear();
    endRemoveRows();
}

int StorageIconViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size() - m_gapSize);
}

QVariant StorageIconViewModel::data(const QModelIndex& index, int role) const
{
    const auto item = index.isValid() && !index.parent().isValid() ? itemAt(index.row()) : nullptr;
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return storageitemtext::nameText(*item);
    case STORAGE_ITEM_SUBTEXT_ROLE:
        return storageitemtext::subText(*item);
    case STORAGE_ITEM_SORT_ROLE:
        return storageitemtext::sortValue(*item, StorageViewSortOrder::name);
    case STORAGE_ITEM_ROLE:
        return storageItemVariant(item);
    default:
        return {};
    }
}

Qt::ItemFlags StorageIconViewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}
