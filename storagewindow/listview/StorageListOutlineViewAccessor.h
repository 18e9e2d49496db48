// What the list's outline view asks of its owner, the list view, which forwards most of
// it to the window's controller. Each requirement gets the calling view first and
// returns at once. The list view owns the outline view, so the outline view keeps its
// accessor as a plain pointer. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

class QMenu;
class StorageItem;
class StorageListOutlineView;

class StorageListOutlineViewAccessor {
public:
    virtual ~StorageListOutlineViewAccessor() = default;

    // Local files dropped on the folder.
    virtual void copyLocalFiles(StorageListOutlineView& view, const std::vector<std::string>& localPaths,
                                const std::shared_ptr<StorageItem>& target) = 0;
    virtual void moveLocalFiles(StorageListOutlineView& view, const std::vector<std::string>& localPaths,
                                const std::shared_ptr<StorageItem>& target) = 0;
    // Storage items, named by internal paths, dropped on the folder.
    virtual void copyOrMoveItems(StorageListOutlineView& view, const std::vector<std::string>& internalPaths,
                                 const std::shared_ptr<StorageItem>& target, bool moves) = 0;
    // Ctrl+Up.
    virtual void openParentFolder(StorageListOutlineView& view) = 0;
    // Ctrl+Down.
    virtual void openSelectedItems(StorageListOutlineView& view) = 0;
    // A new menu for a right click (the caller owns it), or null.
    virtual QMenu* contextMenu(StorageListOutlineView& view) = 0;
};
