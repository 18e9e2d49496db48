// Whether two items are one place of one storage, for the copies that must not write
// into what they read. Local items compare by what the disk says (device and inode,
// real paths), since links and fresh roots give one folder many items; the items of
// other storages compare by their root item and the names from it down.
// Main thread only (they read items).
#pragma once

#include <optional>
#include <sys/types.h>
#include <utility>

class StorageItem;

namespace StorageItemIdentity {

// A local file or folder on the disk, its links followed.
using LocalIdentity = std::pair<dev_t, ino_t>;

// The same file or folder.
bool isSame(const StorageItem& first, const StorageItem& second);
// `item` is `folder` itself or lies anywhere below it.
bool isSameOrInside(const StorageItem& item, const StorageItem& folder);
// The device and inode of a local item; none for other storages and missing files.
std::optional<LocalIdentity> localIdentity(const StorageItem& item);
// A local item that is a symbolic link itself.
bool isLocalLink(const StorageItem& item);

}  // namespace StorageItemIdentity
