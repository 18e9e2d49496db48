// The list mode of a storage window's folder view: the outline view (a tree of the
// shown folder's children, subfolders opening in place) over StorageListModel, with
// four columns (name, date, size, type) and the header that sorts them.
//
// The sort is the view's own: a header click flips the direction on the same column
// and keeps it on another one, without telling the controller; setSortOrder with
// another order sorts ascending. The rows are a drag source; the outline view takes
// the drops and they reach the controller through this view.
//
// Folders are listed from the storage when their children are needed and not cached:
// the shown folder when it is shown or reloaded (under a WaitingView over the list),
// a subfolder when it is expanded or opened (with a spinner in place of its disclosure
// indicator). One listing counts at a time: a newer one cancels the older, unless both
// list the same folder (a storage may share one listing between them), and a
// completion acts only while its request is the current one, except that a
// successful expansion still expands. Every completion removes its own waiting view
// or spinner. Completions hold the view weakly and change nothing once it is gone;
// dropping the view cancels nothing, as other waiters may share the listing.
//
// Made by StorageViewFactory; a child of the controller's frame view, holding the
// controller (delegate and accessor) as plain pointers, as it outlives the view.
// Main thread only.
#pragma once

#include <QPointF>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/StorageError.h"
#include "storagewindow/StorageView.h"
#include "storagewindow/listview/StorageListOutlineViewAccessor.h"

class StorageListModel;
class StorageListOutlineView;
class StorageListTableHeaderView;
class StorageRequest;
class StorageViewAccessor;
class StorageViewDelegate;
class StorageViewDnD;
class TableRowFade;

class StorageListView : public StorageView, public StorageListOutlineViewAccessor {
    Q_OBJECT
public:
    using Items = std::vector<std::shared_ptr<StorageItem>>;

    enum class ColumnID : int { name = 0, date = 1, size = 2, type = 3 };
    static constexpr double NAME_COLUMN_WIDTH = 400.0;
    static constexpr double DATE_COLUMN_WIDTH = 170.0;

    // The expanded folders (by itemPath, each mapped to 1) and the scroll position of
    // the list for one visited folder.
    class State : public StorageViewState {
    public:
        std::map<std::string, int> openedFolders;
        QPointF scrollPosition;
    };

    StorageListView(QWidget* parent, StorageViewDelegate* delegate, StorageViewAccessor* accessor);
    ~StorageListView() override;

    // "/" + name of the item and of each ancestor up to the top one, top first.
    static std::string itemPath(const StorageItem& item);
    // The items sorted by the view's present order and direction.
    std::optional<Items> sortedItems(const std::optional<Items>& items) const;

    StorageViewType viewType() const override { return StorageViewType::list; }
    bool isFocused() const override;
    void setRootItem(const std::shared_ptr<StorageItem>& item) override;
    void selectItem(const std::shared_ptr<StorageItem>& item) override;
    void setSortOrder(StorageViewSortOrder order) override;
    StorageViewSortOrder sortOrder() const override;
    bool isSortAscending() const;
    std::vector<std::shared_ptr<StorageItem>> selectedItems() const override;
    void reload() override;
    std::shared_ptr<StorageViewState> saveState() const override;
    void restoreState(const StorageViewState& state) override;
    void updateTexts() override;

    // Expands, below the item, every folder whose path the state names, depth first.
    void expandOpenedFolders(const std::shared_ptr<StorageItem>& item, const State& state);
    // The number of cached children of a folder (0 for a file). A file or a listed
    // folder is opened instead with `opens` (and none answered); a folder not listed
    // yet is listed first, then shown or opened, and 0 answered.
    std::optional<std::size_t> numberOfChildren(const std::shared_ptr<StorageItem>& item, bool opens);
    // The double click: opens the last selected row's item (see numberOfChildren).
    void openSelectedRow();
    // Ctrl+Down: opens the one selected folder, or the shown folder again when no row
    // is selected; a file is not opened this way.
    void openSelectedItems();
    // The folders whose rows show a listing spinner now.
    const Items& temporaryExpandableItems() const { return m_temporaryExpandableItems; }

    // Gives the sort column's header cell the direction and every other one none.
    void updateHeaderSortIndicators();

    // The end of a drag of rows: with a delete operation (dropped on a trash) the
    // dragged items are removed after the user's yes; either way they are forgotten.
    void draggingSessionEnded(bool deleteOperation);

    StorageListOutlineView* outlineView() const { return m_outlineView; }
    StorageListTableHeaderView* headerView() const { return m_headerView; }
    StorageListModel* model() const { return m_model; }
    // Rows the storage adds fade in, rows it removes fade out, and so do all rows on a reload.
    TableRowFade* rowFade() const { return m_fade; }
    const std::shared_ptr<StorageViewDnD>& dnd() const { return m_dnd; }

    // The storage's notices (through StorageView's forwarder).
    void storageItemDidChange(const Item& item) override;
    void storageItemDidAddChild(const Item& parent, const Item& child) override;
    void storageItemDidAddChildren(const Item& parent, const std::vector<Item>& children) override;
    void storageItemDidRemoveChild(const Item& parent, const Item& child, std::size_t index) override;
    void storageItemDidReplaceChild(const Item& parent, const Item& oldChild, const Item& newChild) override;
    void storageItemDidRemoveChildren(const Item& parent, const std::vector<Item>& children) override;

    // StorageListOutlineViewAccessor.
    void copyLocalFiles(StorageListOutlineView& view, const std::vector<std::string>& localPaths,
                        const std::shared_ptr<StorageItem>& target) override;
    void moveLocalFiles(StorageListOutlineView& view, const std::vector<std::string>& localPaths,
                        const std::shared_ptr<StorageItem>& target) override;
    void copyOrMoveItems(StorageListOutlineView& view, const std::vector<std::string>& internalPaths,
                         const std::shared_ptr<StorageItem>& target, bool moves) override;
    void openParentFolder(StorageListOutlineView& view) override;
    void openSelectedItems(StorageListOutlineView& view) override;
    QMenu* contextMenu(StorageListOutlineView& view) override;

private:
    // The spinner standing in for a folder row's disclosure indicator while it lists.
    class ClosureButtonImage;
    enum class Listing { show, open, expand, reload };

    // Lists the folder under a waiting view (the shown folder, or any reload) or with a
    // spinner in its row, as the one listing that counts.
    void startListing(const std::shared_ptr<StorageItem>& folder, Listing listing);
    void listingDidComplete(const StorageRequest* request, const std::shared_ptr<StorageItem>& folder, Listing listing,
                            const std::optional<StorageError>& error);
    // Qt expands at once; a folder not listed yet closes again until listed.
    void outlineViewExpanded(const QModelIndex& index);
    QModelIndex lastSelectedRow() const;
    void headerClicked(int logicalIndex);
    void reloadData();
    bool hasRow(const QModelIndex& index) const;
    void saveExpanded(const QModelIndex& parent, State& state) const;
    // Before the children's rows leave the parent: the fade's picture from the first
    // row in sight that goes with them.
    void fadeOutRowsOf(const Item& parent, const std::vector<Item>& children);

    StorageViewDelegate* m_delegate;
    StorageViewAccessor* m_accessor;
    std::shared_ptr<StorageViewDnD> m_dnd;
    StorageListModel* m_model;
    StorageListOutlineView* m_outlineView;
    StorageListTableHeaderView* m_headerView;
    TableRowFade* m_fade;  // a child of the outline view
    std::shared_ptr<StorageItem> m_storageItem;
    std::shared_ptr<StorageRequest> m_enumerateRequest;
    std::shared_ptr<StorageItem> m_enumerateFolder;  // what m_enumerateRequest lists
    Items m_temporaryExpandableItems;
};
