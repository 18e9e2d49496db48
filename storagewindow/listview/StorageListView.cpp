#include "storagewindow/listview/StorageListView.h"

#include <QApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/ViewUtil.h"
#include "storagewindow/StorageItemRole.h"
#include "storagewindow/StorageViewAccessor.h"
#include "storagewindow/StorageViewDelegate.h"
#include "storagewindow/StorageViewDnD.h"
#include "storagewindow/listview/StorageListCellView.h"
#include "storagewindow/listview/StorageListModel.h"
#include "storagewindow/listview/StorageListOutlineView.h"
#include "storagewindow/listview/StorageListTableHeaderView.h"

StorageListView::StorageListView(QWidget* parent, StorageViewDelegate* delegate, StorageViewAccessor* accessor)
    : StorageView(parent),
      m_delegate(delegate),
      m_accessor(accessor),
      m_dnd(std::make_shared<StorageViewDnD>()),
      m_model(new StorageListModel(this)),
      m_outlineView(new StorageListOutlineView(m_dnd, this)),
      m_headerView(new StorageListTableHeaderView(m_outlineView))
{
    m_outlineView->setHeader(m_headerView);
    m_outlineView->setModel(m_model);
    m_outlineView->setItemDelegateForColumn(int(ColumnID::name), new StorageListNameCellView(this));
    m_outlineView->setItemDelegateForColumn(int(ColumnID::date), new StorageListDateCellView(this));
    m_outlineView->setItemDelegateForColumn(int(ColumnID::size), new StorageListSizeCellView(this));
    m_outlineView->setItemDelegateForColumn(int(ColumnID::type), new StorageListTypeCellView(this));
    m_headerView->setCell(int(ColumnID::name), StorageListTableHeaderCell(Qt::AlignLeft, true));
    m_headerView->setCell(int(ColumnID::date), StorageListTableHeaderCell(Qt::AlignLeft, false));
    m_headerView->setCell(int(ColumnID::size), StorageListTableHeaderCell(Qt::AlignRight, false));
    m_headerView->setCell(int(ColumnID::type), StorageListTableHeaderCell(Qt::AlignLeft, false));
    m_headerView->setSectionsClickable(true);
    m_headerView->setStretchLastSection(true);
    m_headerView->resizeSection(int(ColumnID::name), int(NAME_COLUMN_WIDTH));
    m_headerView->resizeSection(int(ColumnID::date), int(DATE_COLUMN_WIDTH));
    connect(m_headerView, &QHeaderView::sectionClicked, this, &StorageListView::headerClicked);

    m_outlineView->setAlternatingRowColors(true);
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outlineView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_outlineView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_outlineView->setDragEnabled(true);
    m_outlineView->setUniformRowHeights(true);

    m_model->setDragWriter([this](const Items& items, QMimeData& data) {
        const bool writes = m_dnd->writeItems(items, data);
        // The drag's data goes with the drag: that is where its session ends.
        const int drag = ++m_dragCount;
        connect(&data, &QObject::destroyed, this, [this, drag] {
            if (drag == m_dragCount)
                draggingSessionEnded(false);
        });
        return writes;
    });

    ViewUtil::addSubviewFilling(this, m_outlineView);
    setFocusProxy(m_outlineView);
    updateTexts();
}

StorageListView::~StorageListView() = default;

std::string StorageListView::itemPath(const StorageItem& item)
{
    std::string path = "/" + item.name();
    for (auto level = item.parent(); level; level = level->parent())
        path = "/" + level->name() + path;
    return path;
}

std::optional<StorageListView::Items> StorageListView::sortedItems(const std::optional<Items>& items) const
{
    return StorageListModel::sortedItems(items, m_model->sortOrder(), m_model->isSortAscending());
}

bool StorageListView::isFocused() const
{
    return window()->isActiveWindow() && QApplication::focusWidget() == m_outlineView;
}

void StorageListView::setRootItem(const std::shared_ptr<StorageItem>& item)
{
    m_storageItem = item;
    m_outlineView->setRootItem(item);
    m_outlineView->setAccessor(this);
    m_model->setRootItem(item);
}

bool StorageListView::hasRow(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    for (QModelIndex above = index.parent(); above.isValid(); above = above.parent()) {
        if (!m_outlineView->isExpanded(above))
            return false;
    }
    return true;
}

void StorageListView::selectItem(const std::shared_ptr<StorageItem>& item)
{
    const QModelIndex index = m_model->indexOf(item);
    if (!hasRow(index))
        return;
    m_outlineView->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_outlineView->scrollTo(index);
}

void StorageListView::setSortOrder(StorageViewSortOrder order)
{
    if (order == m_model->sortOrder())
        return;
    m_model->setSortOrder(order, true);
    updateHeaderSortIndicators();
}

StorageViewSortOrder StorageListView::sortOrder() const
{
    return m_model->sortOrder();
}

bool StorageListView::isSortAscending() const
{
    return m_model->isSortAscending();
}

void StorageListView::headerClicked(int logicalIndex)
{
    if (logicalIndex < 0 || logicalIndex > int(ColumnID::type))
        return;
    const auto key = StorageViewSortOrder(logicalIndex);
    const bool ascending = key == m_model->sortOrder() ? !m_model->isSortAscending() : m_model->isSortAscending();
    m_model->setSortOrder(key, ascending);
    updateHeaderSortIndicators();
}

void StorageListView::updateHeaderSortIndicators()
{
    const StorageViewSortOrder order = m_model->sortOrder();
    for (int column = int(ColumnID::name); column <= int(ColumnID::type); ++column) {
        if (StorageListTableHeaderCell* cell = m_headerView->cell(column)) {
            if (order != StorageViewSortOrder::none && int(order) == column)
                cell->m_isAscending = m_model->isSortAscending();
            else
                cell->m_isAscending.reset();
        }
    }
    m_headerView->viewport()->update();
    m_headerView->update();
}

std::vector<std::shared_ptr<StorageItem>> StorageListView::selectedItems() const
{
    std::vector<QModelIndex> rows;
    for (const QModelIndex& index : m_outlineView->selectionModel()->selectedRows(0)) {
        if (hasRow(index))
            rows.push_back(index);
    }
    // Row order is the order of the rows' paths from the top.
    const auto path = [](QModelIndex index) {
        std::vector<int> result;
        for (; index.isValid(); index = index.parent())
            result.insert(result.begin(), index.row());
        return result;
    };
    std::sort(rows.begin(), rows.end(), [&](const QModelIndex& a, const QModelIndex& b) { return path(a) < path(b); });
    std::vector<std::shared_ptr<StorageItem>> items;
    for (const QModelIndex& row : rows) {
        if (auto item = storageItemAt(row))
            items.push_back(std::move(item));
    }
    if (items.empty() && m_storageItem)
        items.push_back(m_storageItem);
    return items;
}

void StorageListView::reloadData()
{
    m_model->reloadData();
    m_outlineView->viewport()->update();
}

void StorageListView::reload()
{
    // The listing of the shown folder joins with the folder listings; until then
    // the rows follow what the storage has cached.
    reloadData();
}

void StorageListView::saveExpanded(const QModelIndex& parent, State& state) const
{
    for (int row = 0; row < m_model->rowCount(parent); ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        const auto item = storageItemAt(index);
        if (!item || !item->isFolder() || !m_outlineView->isExpanded(index))
            continue;
        state.openedFolders[itemPath(*item)] = 1;
        saveExpanded(index, state);
    }
}

std::shared_ptr<StorageViewState> StorageListView::saveState() const
{
    auto state = std::make_shared<State>();
    saveExpanded(QModelIndex(), *state);
    state->scrollPosition = QPointF(m_outlineView->horizontalScrollBar()->value(),
                                    m_outlineView->verticalScrollBar()->value());
    return state;
}

void StorageListView::restoreState(const StorageViewState& state)
{
    const auto* listState = dynamic_cast<const State*>(&state);
    if (!listState || !m_storageItem)
        return;
    expandOpenedFolders(m_storageItem, *listState);
    // The scroll ranges follow the expansions only once the rows are laid out.
    m_outlineView->doItemsLayout();
    m_outlineView->horizontalScrollBar()->setValue(int(listState->scrollPosition.x()));
    m_outlineView->verticalScrollBar()->setValue(int(listState->scrollPosition.y()));
}

void StorageListView::expandOpenedFolders(const std::shared_ptr<StorageItem>& item, const State& state)
{
    const auto children = sortedItems(item->children());
    if (!children)
        return;
    for (const auto& child : *children) {
        if (!child->isFolder())
            continue;
        if (state.openedFolders.contains(itemPath(*child))) {
            const QModelIndex index = m_model->indexOf(child);
            if (index.isValid())
                m_outlineView->expand(index);
        }
        expandOpenedFolders(child, state);
    }
}

void StorageListView::updateTexts()
{
    const auto text = [](StringID id) {
        return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
    };
    m_model->setColumnTitles({text(StringID::storageViewNameColumnTitle), text(StringID::storageViewDateColumnTitle),
                              text(StringID::storageViewSizeColumnTitle), text(StringID::storageViewTypeColumnTitle)});
    reloadData();
}

std::vector<std::string> StorageListView::namesOfPromisedFilesDroppedAtDestination(const QUrl& destination,
                                                                                 const Items& items)
{
    if (!m_accessor)
        return {};
    return m_dnd->dragEnded(destination, items, *m_accessor);
}

void StorageListView::draggingSessionEnded(bool deleteOperation)
{
    if (m_accessor)
        m_dnd->dragSessionEnded(deleteOperation, *m_accessor);
}

void StorageListView::storageItemDidChange(const Item& item)
{
    m_model->itemDidChange(item);
}

void StorageListView::storageItemDidAddChild(const Item& parent, const Item& child)
{
    m_model->itemDidAddChild(parent, child);
}

void StorageListView::storageItemDidRemoveChild(const Item& parent, const Item& child, std::size_t)
{
    m_model->itemDidRemoveChild(parent, child);
}

void StorageListView::storageItemDidReplaceChild(const Item& parent, const Item& oldChild, const Item& newChild)
{
    m_model->itemDidReplaceChild(parent, oldChild, newChild);
}

void StorageListView::storageItemDidRemoveChildren(const Item& parent, const std::vector<Item>& children)
{
    // Folders close before their rows go, so nothing stays open under a removed row.
    for (const auto& child : children) {
        if (!child || !child->isFolder())
            continue;
        const QModelIndex index = m_model->indexOf(child);
        const auto above = index.parent().isValid() ? storageItemAt(index.parent()) : m_storageItem;
        if (index.isValid() && above == parent)
            m_outlineView->collapse(index);
    }
    m_model->itemDidRemoveChildren(parent, children);
}

void StorageListView::copyLocalFiles(StorageListOutlineView&, const std::vector<std::string>& localPaths,
                                     const std::shared_ptr<StorageItem>& target)
{
    if (m_accessor)
        m_accessor->copyLocalFiles(localPaths, target);
}

void StorageListView::moveLocalFiles(StorageListOutlineView&, const std::vector<std::string>& localPaths,
                                     const std::shared_ptr<StorageItem>& target)
{
    if (m_accessor)
        m_accessor->moveLocalFiles(localPaths, target);
}

void StorageListView::copyOrMoveItems(StorageListOutlineView&, const std::vector<std::string>& internalPaths,
                                      const std::shared_ptr<StorageItem>& target, bool moves)
{
    if (m_accessor)
        m_accessor->copyOrMoveItems(internalPaths, target, moves);
}

void StorageListView::openParentFolder(StorageListOutlineView&)
{
    if (m_accessor)
        m_accessor->openParentFolder();
}

void StorageListView::openSelectedItems(StorageListOutlineView&)
{
    // Opening joins with the folder listings.
}

QMenu* StorageListView::contextMenu(StorageListOutlineView&)
{
    return m_accessor ? m_accessor->contextMenu(this) : nullptr;
}
