// What the storage engine and the storage backends ask of the application: which
// account an item belongs to, and recording finished transfers in the history. The
// application shell implements it and plugs its object in at start-up; tests plug in
// a recording one.
//
// Threads: main thread only.
#pragma once

#include <memory>

#include "storage/VellumcrateNotify.h"

class Account;
class StorageItem;

class Application {
public:
    virtual ~Application() = default;

    // The one application object, held weakly; none before start-up and after exit.
    static std::shared_ptr<Application> shared();
    // Plugs the application object in (nullptr unplugs it).
    static void setShared(const std::shared_ptr<Application>& application);

    // Follows the item's parents up to the topmost item and answers the account whose
    // connected root is that very object; none for local items and for items of an
    // account that is no longer connected.
    virtual std::shared_ptr<Account> accountOfStorageItem(const StorageItem& item) const = 0;
    // Records each entry in the history of the account and posts one user
    // notification for each.
    virtual void addHistories(const std::shared_ptr<Account>& account, const VellumcrateNotifies& notifies) = 0;
};
