// What a storage window's controller asks of its window: the accounts of the window's
// account pop-up and, through the application, their roots, queues and saved looks,
// the file-information window and the window title. Implemented by StorageWindow,
// which owns the controller and outlives it. Main thread only; answers at once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "storage/InternalPathToStorageItemAccessor.h"

class StorageRequestQueue;
class StorageWindowState;

class StorageWindowViewControllerAccessor : public InternalPathToStorageItemAccessor {
public:
    // None gives the empty title.
    virtual void setWindowTitle(const std::optional<std::string>& title) = 0;
    virtual std::shared_ptr<StorageRequestQueue> storageRequestQueue(const std::shared_ptr<Account>& account) const = 0;
    virtual std::shared_ptr<StorageWindowState> windowState(const std::shared_ptr<Account>& account) const = 0;
    virtual void showFileInformation(const std::shared_ptr<StorageItem>& item, const std::shared_ptr<Account>& account) = 0;
    // What the requests started in the window hold: the same accounts and roots, in an
    // object that may outlive the window.
    virtual std::shared_ptr<InternalPathToStorageItemAccessor> requestPathAccessor() const = 0;
};
