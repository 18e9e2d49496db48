// What a storage window asks of the application (StorageWindowAccesor), and the
// notice it gives when it closes (StorageWindowDelegate). Both are implemented by the
// application delegate, which owns them (std::shared_ptr); the window keeps them
// weakly. Main thread only; every requirement answers at once.
#pragma once

#include <memory>

class Account;
class StorageItem;
class StorageRequestQueue;
class StorageWindow;
class StorageWindowState;

class StorageWindowAccesor {
public:
    virtual ~StorageWindowAccesor() = default;

    // The account's root item; none while the account is not connected.
    virtual std::shared_ptr<StorageItem> rootStorageItem(const std::shared_ptr<Account>& account) const = 0;
    // The account's queue, shared by all its windows; none for an unknown account.
    virtual std::shared_ptr<StorageRequestQueue> storageRequestQueue(const std::shared_ptr<Account>& account) const = 0;
    // The account's saved look, the object the application keeps for it.
    virtual std::shared_ptr<StorageWindowState> windowState(const std::shared_ptr<Account>& account) const = 0;
    // Opens the file-information window of the item.
    virtual void showFileInformation(const std::shared_ptr<StorageItem>& item, const std::shared_ptr<Account>& account) = 0;
};

class StorageWindowDelegate {
public:
    virtual ~StorageWindowDelegate() = default;

    // The window is about to close; told exactly once per window.
    virtual void storageWindowWillClose(StorageWindow& window) = 0;
};
