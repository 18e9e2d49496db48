// The accounts and their connected roots, as the storage window gives them, for
// turning an internal path ("/" + account root's display name + "/" + names) into
// an item. Main thread only; both members answer at once.
#pragma once

#include <memory>
#include <vector>

class Account;
class StorageItem;

class InternalPathToStorageItemAccessor {
public:
    virtual ~InternalPathToStorageItemAccessor() = default;

    // The configured accounts, in their order.
    virtual std::vector<std::shared_ptr<Account>> accounts() const = 0;
    // The account's root item; none while it is not connected.
    virtual std::shared_ptr<StorageItem> rootStorageItem(const std::shared_ptr<Account>& account) const = 0;
};
