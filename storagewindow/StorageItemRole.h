// How the folder views' models hand their rows to the views: each row's index answers
// STORAGE_ITEM_ROLE with the row's StorageItem as a std::shared_ptr<StorageItem>
// (in the first column at least). Delegates and views read it with storageItemAt.
// Every cell answers its text (storageitemtext) as Qt::DisplayRole and the value its
// column sorts by under STORAGE_ITEM_SORT_ROLE: the name, the date (1970 without one),
// the size (0 without one), the kind.
#pragma once

#include <QModelIndex>
#include <QVariant>
#include <memory>

#include "storage/StorageItem.h"

Q_DECLARE_METATYPE(std::shared_ptr<StorageItem>)

inline constexpr int STORAGE_ITEM_ROLE = Qt::UserRole + 100;
inline constexpr int STORAGE_ITEM_SORT_ROLE = Qt::UserRole + 101;
// The icon view's rows: the tile's line under the name.
inline constexpr int STORAGE_ITEM_SUBTEXT_ROLE = Qt::UserRole + 102;

inline QVariant storageItemVariant(const std::shared_ptr<StorageItem>& item)
{
    return QVariant::fromValue(item);
}

// The row's item, or null when the index is invalid or carries none. Reads the first
// column, so any column's index names its row.
inline std::shared_ptr<StorageItem> storageItemAt(const QModelIndex& index)
{
    if (!index.isValid())
        return nullptr;
    const QModelIndex first = index.siblingAtColumn(0);
    return first.data(STORAGE_ITEM_ROLE).value<std::shared_ptr<StorageItem>>();
}
