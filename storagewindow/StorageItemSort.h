// Sorting many rows by a folder view's order. Same result as std::stable_sort with the
// order's StorageItemUtil comparison, but every item's key is read once instead of in
// each comparison: a name is copied and, unless ASCII, normalized per read, which made
// sorting a folder of 100,000 items slow. Main thread only (the items' getters).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"
#include "storagewindow/StorageViewType.h"

namespace storageitemsort {

// The first eight bytes of a text as one number: numbers compare as the texts'
// beginnings do (bytes unsigned, as std::string compares them), and only texts with
// the same beginning need comparing in full. Saves reading each text's heap block in
// most of the comparisons of a sort.
inline std::uint64_t textPrefix(const std::string& text)
{
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    return prefix;
}

inline bool isByText(StorageViewSortOrder order)
{
    return order == StorageViewSortOrder::name || order == StorageViewSortOrder::type;
}

// The item's key in the order as a number (a text's beginning, a date, a size; none
// gives 0). For the orders by text, `text` gets the whole text, which decides between
// equal numbers.
inline std::uint64_t keyOf(const StorageItem& item, StorageViewSortOrder order, std::string& text)
{
    switch (order) {
    case StorageViewSortOrder::name:
        text = StorageItemUtil::textKey(item.displayName());
        return textPrefix(text);
    case StorageViewSortOrder::type:
        text = StorageItemUtil::textKey(StorageItemUtil::kindKey(item));
        return textPrefix(text);
    case StorageViewSortOrder::date:
        // Offset so that dates before 1970 come first as unsigned numbers.
        return std::uint64_t(item.date().value_or(StorageItem::Date{}).time_since_epoch().count())
               ^ (std::uint64_t(1) << 63);
    case StorageViewSortOrder::size:
        return item.size().value_or(0);
    case StorageViewSortOrder::none:
        break;
    }
    return 0;
}

// Sorts `values` (items, or rows holding one: `itemOf(value)` answers the StorageItem&)
// ascending by the order; none leaves them as they are. Equal keys keep their places.
template <class T, class ItemOf>
void sort(std::vector<T>& values, StorageViewSortOrder order, ItemOf itemOf)
{
    if (order == StorageViewSortOrder::none || values.size() < 2)
        return;
    const bool byText = isByText(order);
    // Each value's key number beside its place: equal numbers fall back to the whole
    // text, then to the place, which keeps equal keys in their order.
    struct Place {
        std::uint64_t number;
        std::size_t index;
    };
    std::vector<std::string> texts;
    std::vector<Place> places;
    places.reserve(values.size());
    if (byText)
        texts.resize(values.size());
    std::string unused;
    for (const T& value : values) {
        const std::size_t index = places.size();
        places.push_back({keyOf(itemOf(value), order, byText ? texts[index] : unused), index});
    }
    std::sort(places.begin(), places.end(), [&](const Place& a, const Place& b) {
        if (a.number != b.number)
            return a.number < b.number;
        if (byText) {
            if (const int compared = texts[a.index].compare(texts[b.index]); compared != 0)
                return compared < 0;
        }
        return a.index < b.index;
    });
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (const Place& place : places)
        sorted.push_back(std::move(values[place.index]));
    values = std::move(sorted);
}

}  // namespace storageitemsort
