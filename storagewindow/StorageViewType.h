// The two kinds of folder view, the sort orders they offer, and the text insets of the
// list view's cells. Plain values; any thread.
#pragma once

#include <optional>
#include <string_view>

// Written as "list" and "icon" by the saved window state; the title bar's segment 0
// is icon, segment 1 list.
enum class StorageViewType : int {
    list = 0,
    icon = 1,
};

// Spelled "name", "date", "size", "type", "none" where a text is needed.
enum class StorageViewSortOrder : int {
    name = 0,
    date = 1,
    size = 2,
    type = 3,
    none = 4,
};

// The words of the saved window state and of the title bar's sort menu.
inline std::string_view storageViewTypeName(StorageViewType type)
{
    return type == StorageViewType::icon ? "icon" : "list";
}

inline std::string_view storageViewSortOrderName(StorageViewSortOrder order)
{
    switch (order) {
    case StorageViewSortOrder::name:
        return "name";
    case StorageViewSortOrder::date:
        return "date";
    case StorageViewSortOrder::size:
        return "size";
    case StorageViewSortOrder::type:
        return "type";
    case StorageViewSortOrder::none:
        break;
    }
    return "none";
}

// Exactly one of the five words, in this case; none for any other text.
inline std::optional<StorageViewSortOrder> storageViewSortOrderNamed(std::string_view word)
{
    for (const auto order : {StorageViewSortOrder::name, StorageViewSortOrder::date, StorageViewSortOrder::size,
                             StorageViewSortOrder::type, StorageViewSortOrder::none})
        if (storageViewSortOrderName(order) == word)
            return order;
    return std::nullopt;
}

// Horizontal inset of the name column's header title, in pixels.
inline constexpr double TEXT_INSET_NAME_HEADER = 6.0;
// Horizontal inset of the other header titles, and both side margins of the list's
// text cells, in pixels.
inline constexpr double TEXT_INSET = 10.0;
