// What a folder view asks of its window's controller. Implemented by
// StorageWindowViewController, which outlives its views (they are its children and go
// before it), so a view keeps it as a plain pointer. Main thread only; every
// requirement returns at once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class StorageItem;
class StorageView;

class StorageViewAccessor {
public:
    using Items = std::vector<std::shared_ptr<StorageItem>>;

    virtual ~StorageViewAccessor() = default;

    // Downloads the items into the local folder.
    virtual void downloadItems(const Items& items, const std::string& localFolderPath) = 0;
    // Uploads copies of the local files into the folder item.
    virtual void copyLocalFiles(const std::vector<std::string>& localPaths, const std::shared_ptr<StorageItem>& target) = 0;
    // Moves the local files into the folder item. No drop asks for it yet (dropped files
    // are copied), so an accessor may leave it out.
    virtual void moveLocalFiles(const std::vector<std::string>&, const std::shared_ptr<StorageItem>&) {}
    // Copies or moves the items named by internal paths into the folder item.
    virtual void copyOrMoveItems(const std::vector<std::string>& internalPaths, const std::shared_ptr<StorageItem>& target,
                                 bool moves) = 0;
    // Asks the user; the completion gets true when the user confirmed.
    virtual void confirmRemove(const Items& items, std::function<void(bool)> completion) = 0;
    virtual void removeItems(const Items& items) = 0;
    // Shows the parent of the shown folder; nothing at the root.
    virtual void openParentFolder() = 0;
    // A new menu for a right click on the view (the caller owns it), or null.
    virtual QMenu* contextMenu(StorageView* view) = 0;
};
