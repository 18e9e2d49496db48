// What the icon view's grid asks of its owner (the icon view): drops, the Ctrl+Up and
// Ctrl+Down commands and the context menu. The grid keeps it as a plain pointer: its
// owner outlives it (the grid is the owner's child). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

class QMenu;
class StorageItem;

class StorageIconCollectionViewAccessor {
public:
    virtual ~StorageIconCollectionViewAccessor() = default;

    // Local files dropped on the grid; they are always copied.
    virtual void copyLocalFiles(const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& target) = 0;
    // Storage items of this application dropped on the grid, by internal path.
    virtual void copyOrMoveItems(const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& target,
                                 bool moves) = 0;
    virtual void openParentFolder() = 0;
    // Opens the one selected folder; files are not opened from the keyboard.
    virtual void openSelectedItems() = 0;
    // A new menu for a right click (the caller owns it), or null.
    virtual QMenu* contextMenu() = 0;
};
