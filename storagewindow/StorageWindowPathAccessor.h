// What the requests a storage window starts use to turn internal paths into items:
// the window's accounts, and their roots through the application. The window owns one
// and hands it to every request; a request may outlive the window, so this object
// never refers to the window, and the application is held weakly (no root once it is
// gone).
//
// Ownership: std::shared_ptr, owned by the window and shared with its requests. Main
// thread only.
#pragma once

#include <memory>
#include <vector>

#include "storage/InternalPathToStorageItemAccessor.h"

class StorageWindowAccesor;

class StorageWindowPathAccessor final : public InternalPathToStorageItemAccessor {
public:
    void setAccounts(std::vector<std::shared_ptr<Account>> accounts) { m_accounts = std::move(accounts); }
    void setAccessor(std::weak_ptr<StorageWindowAccesor> accessor) { m_accessor = std::move(accessor); }

    std::vector<std::shared_ptr<Account>> accounts() const override { return m_accounts; }
    std::shared_ptr<StorageItem> rootStorageItem(const std::shared_ptr<Account>& account) const override;

private:
    std::vector<std::shared_ptr<Account>> m_accounts;
    std::weak_ptr<StorageWindowAccesor> m_accessor;
};
