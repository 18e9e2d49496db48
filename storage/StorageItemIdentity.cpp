#include "storage/StorageItemIdentity.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "storage/LocalFileStorageItem.h"

namespace fs = std::filesystem;

namespace {

const LocalFileStorageItem* local(const StorageItem& item)
{
    return dynamic_cast<const LocalFileStorageItem*>(&item);
}

const StorageItem* rootOf(const StorageItem& item)
{
    const StorageItem* top = &item;
    std::shared_ptr<StorageItem> holder;
    while (auto parent = top->parent()) {
        holder = parent;
        top = holder.get();
    }
    return top;
}

// The names from below the root down to the item.
std::vector<std::string> nameChain(const StorageItem& item)
{
    std::vector<std::string> names;
    if (!item.parent())
        return names;
    names.push_back(item.name());
    for (auto current = item.parent(); current && current->parent(); current = current->parent())
        names.insert(names.begin(), current->name());
    return names;
}

std::optional<fs::path> realPath(const LocalFileStorageItem& item)
{
    std::error_code ec;
    auto path = fs::canonical(item.localPath(), ec);
    if (ec)
        return std::nullopt;
    return path;
}

}  // namespace

namespace StorageItemIdentity {

std::optional<LocalIdentity> localIdentity(const StorageItem& item)
{
    const auto* file = local(item);
    struct stat info {};
    if (!file || ::stat(file->localPath().c_str(), &info) != 0)
        return std::nullopt;
    return LocalIdentity{info.st_dev, info.st_ino};
}

bool isLocalLink(const StorageItem& item)
{
    const auto* file = local(item);
    struct stat info {};
    return file && ::lstat(file->localPath().c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool isSame(const StorageItem& first, const StorageItem& second)
{
    if (&first == &second)
        return true;
    if (local(first) || local(second)) {
        const auto a = localIdentity(first);
        return a && a == localIdentity(second);
    }
    return rootOf(first) == rootOf(second) && nameChain(first) == nameChain(second);
}

bool isSameOrInside(const StorageItem& item, const StorageItem& folder)
{
    if (local(item) || local(folder)) {
        if (!local(item) || !local(folder))
            return false;
        const auto inner = realPath(*local(item));
        const auto outer = realPath(*local(folder));
        if (!inner || !outer)
            return false;
        const auto mismatch = std::mismatch(outer->begin(), outer->end(), inner->begin(), inner->end());
        return mismatch.first == outer->end();
    }
    if (rootOf(item) != rootOf(folder))
        return false;
    const auto inner = nameChain(item);
    const auto outer = nameChain(folder);
    return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

}  // namespace StorageItemIdentity
