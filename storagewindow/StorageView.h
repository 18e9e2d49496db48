// A folder view of a storage window: the list view or the icon view. The window's
// controller keeps exactly one at a time and drives it only through this interface.
//
// Every view also observes the storage tree (StorageItemDelegate): the controller
// registers itemDelegate(), a forwarder the view owns, on the account's root item
// (not on the shown folder) and takes it off before the view goes. Notices reach
// the view's own overrides of the StorageItemDelegate functions.
//
// Views are widgets owned by their parent (the controller's storageFrameView) and
// made through StorageViewFactory. Main thread only.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "storage/StorageItemDelegate.h"
#include "storagewindow/StorageViewState.h"
#include "storagewindow/StorageViewType.h"

class StorageItem;

class StorageView : public QWidget, public StorageItemDelegate {
    Q_OBJECT
public:
    explicit StorageView(QWidget* parent = nullptr);
    ~StorageView() override;

    virtual StorageViewType viewType() const = 0;
    // The window is active and its focus is in the view's inner list or grid.
    virtual bool isFocused() const = 0;
    // Shows the folder; lists it when its children are not cached yet.
    virtual void setRootItem(const std::shared_ptr<StorageItem>& item) = 0;
    // Selects the item among the shown children.
    virtual void selectItem(const std::shared_ptr<StorageItem>& item) = 0;
    // A new order re-sorts the content; the order in force changes nothing.
    virtual void setSortOrder(StorageViewSortOrder order) = 0;
    virtual StorageViewSortOrder sortOrder() const = 0;
    // The selected items, in the view's order.
    virtual std::vector<std::shared_ptr<StorageItem>> selectedItems() const = 0;
    // Lists the shown folder again.
    virtual void reload() = 0;
    // The view's present look, for the history; restoreState gets back what this view
    // kind saved (views ignore a state of another kind).
    virtual std::shared_ptr<StorageViewState> saveState() const = 0;
    virtual void restoreState(const StorageViewState& state) = 0;
    // Re-reads the localized texts.
    virtual void updateTexts() {}

    // What the controller registers on the root item (see above).
    const std::shared_ptr<StorageItemDelegate>& itemDelegate() const { return m_itemDelegate; }

private:
    std::shared_ptr<StorageItemDelegate> m_itemDelegate;
};
