#include "storagewindow/StorageWindowPathAccessor.h"

#include "storagewindow/StorageWindowAccesor.h"

std::shared_ptr<StorageItem> StorageWindowPathAccessor::rootStorageItem(const std::shared_ptr<Account>& account) const
{
    const auto accessor = m_accessor.lock();
    return accessor && account ? accessor->rootStorageItem(account) : nullptr;
}
