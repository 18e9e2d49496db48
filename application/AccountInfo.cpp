#include "application/AccountInfo.h"

#include "storage/StorageRequestQueue.h"
#include "storagewindow/StorageWindowState.h"

AccountInfo::AccountInfo(std::shared_ptr<Account> account, std::shared_ptr<StorageWindowState> windowState)
    : account(std::move(account)),
      storageRequestQueue(std::make_shared<StorageRequestQueue>(PARALLEL_REQUESTS)),
      windowState(windowState ? std::move(windowState) : std::make_shared<StorageWindowState>())
{
}

std::optional<InitialPath> AccountInfo::makeInitialPath(const std::optional<std::string>& path) const
{
    if (path)
        return InitialPath {false, *path};
    std::string folder = account->initialPath();
    if (folder.empty())
        return std::nullopt;
    if (folder.front() != '/')
        folder.insert(folder.begin(), '/');
    return InitialPath {true, std::move(folder)};
}
