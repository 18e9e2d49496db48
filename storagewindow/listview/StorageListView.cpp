/*
 * Shows a folder's contents as an expandable table. A StorageListModel feeds a
 * StorageListOutlineView whose header paints per-column cells. The view answers the outline view's
 * requests, passing drops, Ctrl+Up and menus to the accessor, and opening and errors to the
 * delegate. Folders without cached children are listed through a storage request, and only the
 * newest request counts as current. Its completion opens, shows, reloads or expands the folder,
 * depending on why it was started. Storage notices are forwarded to the model inside TableRowFade
 * changes, with removals faded out first. Saved state holds the expanded folders' paths and the
 * scroll offsets.
 */
#include "storagewindow/listview/StorageListView.h"

#include <QApplication>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <unordered_map>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/TableRowFade.h"
#include "lib/view/ViewUtil.h"
#include "storage/StorageRequest.h"
#include "storagewindow/StorageItemRole.h"
#include "storagewindow/StorageViewAccessor.h"
#include "storagewindow/StorageViewDelegate.h"
#include "storagewindow/StorageViewDnD.h"
#include "storagewindow/WaitingView.h"
#include "storagewindow/listview/StorageListCellView.h"
#include "storagewindow/listview/StorageListModel.h"
#include "storagewindow/listview/StorageListOutlineView.h"
#include "storagewindow/listview/StorageListTableHeaderView.h"

// The spinner in place of a folder row's disclosure indicator while that folder is
// listed. It marks the folder as expandable (m_temporaryExpandableItems) only when the
// folder has a row, and reaches the view weakly: once the view is gone it does nothing.
// Made for one listing and held by its completion.
class StorageListView::ClosureButtonImage {
public:
    // If the folder has no visible row, all flags stay false, so start and stop do nothing but
    // keep the item alive.
    ClosureButtonImage(StorageListView& listView, std::shared_ptr<StorageItem> storageItem)
        : m_listView(&listView), m_storageItem(std::move(storageItem))
    {
        if (!listView.hasRow(listView.m_model->indexOf(m_storageItem)))
            return;
        m_hasRow = true;
        listView.m_temporaryExpandableItems.push_back(m_storageItem);
        // The row must be reloaded once it counts as temporary, so that the indicator the spinner
        // replaces shows up.
        m_reloadsWhenStart = true;
    }

    void start()
    {
        // QPointer turns null when the view is destroyed, so a completion that arrives late
        // touches nothing.
        if (!m_listView)
            return;
        // While the folder is temporary the row counts as expandable, so the row has an
        // indicator to stand in for even where it could not open otherwise.
        if (m_reloadsWhenStart)
            m_listView->m_model->reloadItem(m_storageItem);
        if (m_hasRow) {
            m_listView->m_outlineView->startSpinner(m_storageItem);
            m_isSpinning = true;
        }
    }

    void stop()
    {
        if (!m_listView)
            return;
        // Only set by removeFromTemporaryItems, which the completion calls before stop, so the row
        // is reloaded after it loses its temporary expandability.
        if (m_reloadsWhenEnd)
            m_listView->m_model->reloadItem(m_storageItem);
        if (m_isSpinning) {
            m_listView->m_outlineView->stopSpinner(m_storageItem);
            m_isSpinning = false;
        }
    }

    // Removes only the first equal entry, and only then asks for the reload at stop.
    void removeFromTemporaryItems()
    {
        if (!m_listView)
            return;
        auto& items = m_listView->m_temporaryExpandableItems;
        const auto found = std::find(items.begin(), items.end(), m_storageItem);
        if (found == items.end())
            return;
        items.erase(found);
        m_reloadsWhenEnd = true;
    }

private:
    QPointer<StorageListView> m_listView;
    std::shared_ptr<StorageItem> m_storageItem;
    bool m_hasRow = false;
    bool m_reloadsWhenStart = false;
    bool m_reloadsWhenEnd = false;
    bool m_isSpinning = false;
};

// The header is parented to the outline view, and the model and outline view to this view, so Qt
// deletes them with it.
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
    // Each cell's column index matches its delegate above; only the size column is right-aligned,
    // and only the name column uses the narrower name margin.
    m_headerView->setCell(int(ColumnID::name), StorageListTableHeaderCell(Qt::AlignLeft, true));
    m_headerView->setCell(int(ColumnID::date), StorageListTableHeaderCell(Qt::AlignLeft, false));
    m_headerView->setCell(int(ColumnID::size), StorageListTableHeaderCell(Qt::AlignRight, false));
    m_headerView->setCell(int(ColumnID::type), StorageListTableHeaderCell(Qt::AlignLeft, false));
    m_headerView->setSectionsClickable(true);
    // The type column, being last, takes the remaining width; name and date get fixed starting
    // widths.
    m_headerView->setStretchLastSection(true);
    m_headerView->resizeSection(int(ColumnID::name), int(NAME_COLUMN_WIDTH));
    m_headerView->resizeSection(int(ColumnID::date), int(DATE_COLUMN_WIDTH));
    // Clicking a section sorts by it through headerClicked, since the header's own sort indicator
    // is off.
    connect(m_headerView, &QHeaderView::sectionClicked, this, &StorageListView::headerClicked);

    m_outlineView->setAlternatingRowColors(true);
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outlineView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_outlineView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_outlineView->setDragEnabled(true);
    m_outlineView->setUniformRowHeights(true);
    // A double click opens the row; only the indicator expands.
    m_outlineView->setExpandsOnDoubleClick(false);
    connect(m_outlineView, &QTreeView::doubleClicked, this, &StorageListView::openSelectedRow);
    connect(m_outlineView, &QTreeView::expanded, this, &StorageListView::outlineViewExpanded);
    // The model keeps a pointer to this member vector, so edits made by ClosureButtonImage are
    // seen on the model's next reload of the row.
    m_model->setTemporaryExpandableItems(&m_temporaryExpandableItems);
    // Over the rows and the header, under the waiting views made later.
    m_fade = new TableRowFade(*m_outlineView);

    // The drag's session ends when its data goes, once its target finished (after an
    // XDS save too).
    m_model->setDragWriter([this](const Items& items) -> QMimeData* { return m_dnd->makeDragData(items, m_accessor); });

    ViewUtil::addSubviewFilling(this, m_outlineView);
    // Focus given to this view goes to the outline view, which is the widget isFocused compares
    // against.
    setFocusProxy(m_outlineView);
    updateTexts();
}

StorageListView::~StorageListView()
{
    // A drag whose target has not finished goes with the rows' view, after this.
    m_dnd->viewWillGo();
}

// Every ancestor's name is prefixed, the root's included: item b under a under root r gives
// /r/a/b.
std::string StorageListView::itemPath(const StorageItem& item)
{
    std::string path = "/" + item.name();
    for (auto level = item.parent(); level; level = level->parent())
        path = "/" + level->name() + path;
    return path;
}

// Uses the model's current sort key and direction.
std::optional<StorageListView::Items> StorageListView::sortedItems(const std::optional<Items>& items) const
{
    return StorageListModel::sortedItems(items, m_model->sortOrder(), m_model->isSortAscending());
}

// True only when the window is active and the outline view holds focus within it.
bool StorageListView::isFocused() const
{
    return window()->isActiveWindow() && QApplication::focusWidget() == m_outlineView;
}

// The outline view's accessor is set to this view on every call. A non-null root whose children
// are not cached starts a show listing.
void StorageListView::setRootItem(const std::shared_ptr<StorageItem>& item)
{
    m_storageItem = item;
    m_outlineView->setRootItem(item);
    m_outlineView->setAccessor(this);
    m_model->setRootItem(item);
    if (item)
        numberOfChildren(item, false);
}

// Top-level rows have an invalid parent and always count. Any other row counts only if every
// ancestor is expanded.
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

// Select adds to the current selection without clearing it; rows hidden under collapsed folders
// are ignored.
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
    // Re-choosing the current order returns here, so it does not flip the direction, while a new
    // order always starts ascending.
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
    // Only the four columns are accepted, and the column number is cast directly to a
    // StorageViewSortOrder.
    if (logicalIndex < 0 || logicalIndex > int(ColumnID::type))
        return;
    const auto key = StorageViewSortOrder(logicalIndex);
    // Clicking the sorted column flips its direction. Another column keeps the current direction,
    // so a descending name sort becomes a descending date sort.
    const bool ascending = key == m_model->sortOrder() ? !m_model->isSortAscending() : m_model->isSortAscending();
    m_model->setSortOrder(key, ascending);
    updateHeaderSortIndicators();
}

void StorageListView::updateHeaderSortIndicators()
{
    const StorageViewSortOrder order = m_model->sortOrder();
    for (int column = int(ColumnID::name); column <= int(ColumnID::type); ++column) {
        if (StorageListTableHeaderCell* cell = m_headerView->cell(column)) {
            // With no sort order, every triangle is cleared.
            if (order != StorageViewSortOrder::none && int(order) == column)
                cell->m_isAscending = m_model->isSortAscending();
            else
                cell->m_isAscending.reset();
        }
    }
    // Both the header's viewport and the header itself are repainted, so the new triangles appear
    // at once.
    m_headerView->viewport()->update();
    m_headerView->update();
}

std::vector<std::shared_ptr<StorageItem>> StorageListView::selectedItems() const
{
    std::vector<QModelIndex> rows;
    // selectedRows(0) gives one index per row, in selection order, not display order.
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
    // Comparing paths of row numbers from the top gives display order: [0, 2] (a child of row 0)
    // sorts before [1].
    std::sort(rows.begin(), rows.end(), [&](const QModelIndex& a, const QModelIndex& b) { return path(a) < path(b); });
    std::vector<std::shared_ptr<StorageItem>> items;
    for (const QModelIndex& row : rows) {
        if (auto item = storageItemAt(row))
            items.push_back(std::move(item));
    }
    // With nothing selected the shown folder stands in, so callers get an empty list only when
    // there is no root.
    if (items.empty() && m_storageItem)
        items.push_back(m_storageItem);
    return items;
}

void StorageListView::reloadData()
{
    m_model->reloadData();
    m_outlineView->viewport()->update();
    // A shown folder whose children are not cached (yet, or any more) is listed.
    if (m_storageItem)
        numberOfChildren(m_storageItem, false);
}

// Does nothing without a root. The fade change closes before startListing, after the rows are
// cleared from the cache and the model.
void StorageListView::reload()
{
    if (!m_storageItem)
        return;
    {
        // Every row goes at once, in one fade: the storage's notice of the drop takes no
        // second picture.
        const TableRowFade::Change fade(*m_fade);
        if (const auto sight = m_fade->rowsInSight(); !sight.empty())
            m_fade->fadeOutBelow(sight.front().rect.top());
        m_storageItem->clearChildren();
        // Not every storage tells of the drop (the local disk does not): the rows follow
        // the cache here.
        m_model->reloadData();
    }
    startListing(m_storageItem, Listing::reload);
}

// A null item gives 0. A file, or a folder with a cached count, either opens through the delegate
// (returning nullopt) or returns its count, 0 for a file. An uncached folder starts a listing and
// returns 0 for now.
std::optional<std::size_t> StorageListView::numberOfChildren(const std::shared_ptr<StorageItem>& item, bool opens)
{
    if (!item)
        return 0;
    const auto count = item->isFolder() ? item->childCount() : std::nullopt;
    if (!item->isFolder() || count) {
        if (opens) {
            if (m_delegate)
                m_delegate->openItem(this, item);
            return std::nullopt;
        }
        return count.value_or(0);
    }
    startListing(item, opens ? Listing::open : Listing::show);
    return 0;
}

void StorageListView::startListing(const std::shared_ptr<StorageItem>& folder, Listing listing)
{
    QPointer<WaitingView> waitingView;
    std::shared_ptr<ClosureButtonImage> image;
    // Reloads and listings of the shown folder get a waiting view over the table; expansions, even
    // of the root, and other folders get a spinner on their row.
    if (listing == Listing::reload || (listing != Listing::expand && folder == m_storageItem)) {
        waitingView = new WaitingView(m_outlineView);
    } else {
        image = std::make_shared<ClosureButtonImage>(*this, folder);
        image->start();
    }
    // The older request is kept alive until it is replaced below, so it can be cancelled.
    const auto request = folder->enumChildrenRequest();
    // Two listings of one folder may share the storage's listing, which a cancel of the
    // older would end for the newer too.
    if (m_enumerateRequest && m_enumerateFolder != folder)
        m_enumerateRequest->cancel();
    m_enumerateRequest = request;
    m_enumerateFolder = folder;
    // The completion holds the view only weakly and the request only as a raw pointer, used to
    // compare identity later.
    const QPointer<StorageListView> self(this);
    const StorageRequest* identity = request.get();
    request->execute([self, waitingView, image, identity, folder, listing](std::optional<StorageError> error) {
        // The waiting view is a QPointer, so it is null if it is already gone, and deleting null
        // does nothing.
        delete waitingView.data();
        // The spinner cleanup runs even when the view is gone; the image's own QPointer then makes
        // it a no-op.
        if (image) {
            image->removeFromTemporaryItems();
            image->stop();
        }
        if (self)
            self->listingDidComplete(identity, folder, listing, error);
    });
}

void StorageListView::listingDidComplete(const StorageRequest* request, const std::shared_ptr<StorageItem>& folder,
                                         Listing listing, const std::optional<StorageError>& error)
{
    // Only the newest request is current; a stale completion only clears nothing and may still
    // expand below.
    const bool current = m_enumerateRequest.get() == request;
    if (current) {
        m_enumerateRequest.reset();
        m_enumerateFolder.reset();
    }
    if (listing == Listing::expand) {
        // A folder listed for its expansion opens even when a newer listing came.
        if (!error) {
            m_model->reloadItem(folder);
            const QModelIndex index = m_model->indexOf(folder);
            if (hasRow(index) && m_model->hasChildren(index))
                m_outlineView->expand(index);
        } else if (current && m_delegate) {
            m_delegate->showError(*error);
        }
        return;
    }
    // Stale open, show and reload results are dropped, so only the latest listing acts.
    if (!current)
        return;
    if (error) {
        // Reload errors go to an alert sheet on the window, and only when this view sits inside a
        // visible window other than itself. Other errors go to the delegate.
        if (listing != Listing::reload) {
            if (m_delegate)
                m_delegate->showError(*error);
        } else if (window() != this && window()->isVisible()) {
            error->showAlertSheet(window());
        }
        return;
    }
    switch (listing) {
    case Listing::open:
        if (m_delegate)
            m_delegate->openItem(this, folder);
        break;
    case Listing::show:
        // The folder's row is refreshed before the whole table, and reloadData asks about the
        // root's children again.
        m_model->reloadItem(folder);
        reloadData();
        break;
    case Listing::reload:
    case Listing::expand:
        reloadData();
        break;
    }
}

// Expanding a folder whose children are not cached collapses it at once and lists it;
// listingDidComplete expands it again on success.
void StorageListView::outlineViewExpanded(const QModelIndex& index)
{
    const auto item = storageItemAt(index);
    if (!item || !item->isFolder() || item->children())
        return;
    m_outlineView->collapse(index);
    startListing(item, Listing::expand);
}

QModelIndex StorageListView::lastSelectedRow() const
{
    const QItemSelectionModel* selection = m_outlineView->selectionModel();
    // The current index is mapped to column 0 so that it compares with selectedRows(0).
    const QModelIndex current = selection->currentIndex().siblingAtColumn(0);
    if (current.isValid() && selection->isSelected(current) && hasRow(current))
        return current;
    // Otherwise the visible row that comes last in selection order is used.
    const QModelIndexList rows = selection->selectedRows(0);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (hasRow(*row))
            return *row;
    }
    return {};
}

void StorageListView::openSelectedRow()
{
    const QModelIndex row = lastSelectedRow();
    // Opens the row's item, or lists an uncached folder first and opens it when the listing
    // completes.
    if (row.isValid())
        numberOfChildren(storageItemAt(row), true);
}

void StorageListView::openSelectedItems()
{
    const auto items = selectedItems();
    // Only a single folder is opened. With no selection, selectedItems yields the shown folder, so
    // that folder is opened.
    if (items.size() == 1 && items.front()->isFolder())
        numberOfChildren(items.front(), true);
}

void StorageListView::saveExpanded(const QModelIndex& parent, State& state) const
{
    // Only expanded folders are recorded and descended into, so collapsed subtrees leave no
    // entries.
    for (int row = 0; row < m_model->rowCount(parent); ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        const auto item = storageItemAt(index);
        if (!item || !item->isFolder() || !m_outlineView->isExpanded(index))
            continue;
        // The key is the folder's full path from itemPath; the value is always 1.
        state.openedFolders[itemPath(*item)] = 1;
        saveExpanded(index, state);
    }
}

std::shared_ptr<StorageViewState> StorageListView::saveState() const
{
    auto state = std::make_shared<State>();
    saveExpanded(QModelIndex(), *state);
    // The offsets are the scroll bars' raw values, in pixels under per-pixel scrolling.
    state->scrollPosition = QPointF(m_outlineView->horizontalScrollBar()->value(),
                                    m_outlineView->verticalScrollBar()->value());
    return state;
}

void StorageListView::restoreState(const StorageViewState& state)
{
    // A state saved by another kind of view fails the cast and is ignored, as is any state when
    // there is no root.
    const auto* listState = dynamic_cast<const State*>(&state);
    if (!listState || !m_storageItem)
        return;
    expandOpenedFolders(m_storageItem, *listState);
    // The scroll ranges follow the expansions only once the rows are laid out.
    m_outlineView->doItemsLayout();
    m_outlineView->horizontalScrollBar()->setValue(int(listState->scrollPosition.x()));
    m_outlineView->verticalScrollBar()->setValue(int(listState->scrollPosition.y()));
}

// Walks only children already in the cache, recursing into every child folder, so a folder saved
// as expanded under a collapsed one is expanded too.
void StorageListView::expandOpenedFolders(const std::shared_ptr<StorageItem>& item, const State& state)
{
    const auto children = sortedItems(item->children());
    // A folder whose children yield no list ends this branch of the walk.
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
    // Strings are looked up in the effective system language on each call.
    const auto text = [](StringID id) {
        return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
    };
    // Titles are listed in column order: name, date, size, type.
    m_model->setColumnTitles({text(StringID::storageViewNameColumnTitle), text(StringID::storageViewDateColumnTitle),
                              text(StringID::storageViewSizeColumnTitle), text(StringID::storageViewTypeColumnTitle)});
    // reloadData repaints the table and may also start a listing of the root.
    reloadData();
}

void StorageListView::draggingSessionEnded(bool deleteOperation)
{
    // Without an accessor the session's end is not reported.
    if (m_accessor)
        m_dnd->dragSessionEnded(deleteOperation, *m_accessor);
}

void StorageListView::storageItemDidChange(const Item& item)
{
    m_model->itemDidChange(item);
}

void StorageListView::storageItemDidAddChild(const Item& parent, const Item& child)
{
    // The fade's Change spans the model update, so the added rows take part in the fade.
    const TableRowFade::Change fade(*m_fade);
    m_model->itemDidAddChild(parent, child);
}

void StorageListView::storageItemDidAddChildren(const Item& parent, const std::vector<Item>& children)
{
    const TableRowFade::Change fade(*m_fade);
    m_model->itemDidAddChildren(parent, children);
}

void StorageListView::storageItemDidRemoveChild(const Item& parent, const Item& child, std::size_t)
{
    // The rows are pictured before the model removes the child, while they are still in sight.
    fadeOutRowsOf(parent, {child});
    m_model->itemDidRemoveChild(parent, child);
}

void StorageListView::storageItemDidReplaceChild(const Item& parent, const Item& oldChild, const Item& newChild)
{
    m_model->itemDidReplaceChild(parent, oldChild, newChild);
}

void StorageListView::storageItemDidRemoveChildren(const Item& parent, const std::vector<Item>& children)
{
    // Pictured before the folders close: their open rows fade out with the others.
    fadeOutRowsOf(parent, children);
    // Folders close before their rows go, so nothing stays open under a removed row.
    for (const auto& child : children) {
        if (!child || !child->isFolder())
            continue;
        const QModelIndex index = m_model->indexOf(child);
        // Top-level rows have an invalid parent index, which stands for the shown folder. Only
        // folders whose row really sits under the notified parent are collapsed.
        const auto above = index.parent().isValid() ? storageItemAt(index.parent()) : m_storageItem;
        if (index.isValid() && above == parent)
            m_outlineView->collapse(index);
    }
    m_model->itemDidRemoveChildren(parent, children);
}

void StorageListView::fadeOutRowsOf(const Item& parent, const std::vector<Item>& children)
{
    // Does nothing without a parent or when the fade takes no picture.
    if (!parent || !m_fade->takesPicture())
        return;
    // Each row in sight under the row of the parent's child it lies in (or is), first
    // place first; then the children are looked up among these few, not the other way.
    const auto sight = m_fade->rowsInSight();
    // emplace keeps the first place only, so a child's top row wins over the rows inside it.
    std::unordered_map<const StorageItem*, std::size_t> firstPlace;
    for (std::size_t place = 0; place < sight.size(); ++place) {
        QModelIndex row = sight[place].index;
        // Climbs until the row's parent item is the notified parent. Rows outside that parent
        // climb to an invalid index and are skipped.
        while (row.isValid() && (row.parent().isValid() ? storageItemAt(row.parent()) : m_storageItem) != parent)
            row = row.parent();
        if (row.isValid())
            firstPlace.emplace(storageItemAt(row).get(), place);
    }
    if (firstPlace.empty())
        return;
    // Example: with rows in sight A, A/x, B, the map holds A at 0 and B at 2; removing B fades
    // from row 2's top down, and removing A fades from row 0.
    std::size_t first = sight.size();
    for (const auto& child : children) {
        const auto found = child ? firstPlace.find(child.get()) : firstPlace.end();
        if (found != firstPlace.end())
            first = std::min(first, found->second);
    }
    // Children with no row in sight leave first at its end value, so nothing fades.
    if (first < sight.size())
        m_fade->fadeOutBelow(sight[first].rect.top());
}

// The outline view argument is not used; each drop is passed to the window's accessor, and dropped
// when there is none.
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

// Ctrl+Up is ignored without an accessor.
void StorageListView::openParentFolder(StorageListOutlineView&)
{
    if (m_accessor)
        m_accessor->openParentFolder();
}

void StorageListView::openSelectedItems(StorageListOutlineView&)
{
    openSelectedItems();
}

QMenu* StorageListView::contextMenu(StorageListOutlineView&)
{
    // The accessor receives this list view, not the outline view; without an accessor there is no
    // menu.
    return m_accessor ? m_accessor->contextMenu(this) : nullptr;
}
