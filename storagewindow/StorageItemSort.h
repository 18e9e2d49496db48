// Sorting many rows by a folder view's order. Same result as std::stable_sort with the
// order's StorageItemUtil comparison, but every item's key is read once instead of in
// each comparison: a name is copied and, unless ASCII, normalized per read, which made
// sorting a folder of 100,000 items slow. Main thread only (the items' getters).
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"
#include "storagewindow/StorageViewType.h"

namespace storageitemsort {

// Sorts `values` (items, or rows holding one: `itemOf(value)` answers the StorageItem&)
// ascending by the order; none leaves them as they are. Equal keys keep their places.
template <class T, class ItemOf>
void sort(std::vector<T>& values, StorageViewSortOrder order, ItemOf itemOf)
{
    if (order == StorageViewSortOrder::none || values.size() < 2)
        return;
    const bool byText = order == StorageViewSortOrder::name || order == StorageViewSortOrder::type;
    std::vector<std::string> texts;
    std::vector<std::uint64_t> numbers;
    std::vector<std::int64_t> dates;
    for (const T& value : values) {
        const StorageItem& item = itemOf(value);
        switch (order) {
        case StorageViewSortOrder::name:
            texts.push_back(StorageItemUtil::textKey(item.displayName()));
            break;
        case StorageViewSortOrder::type:
            texts.push_back(StorageItemUtil::textKey(StorageItemUtil::kindKey(item)));
            break;
        case StorageViewSortOrder::date:
            dates.push_back(item.date().value_or(StorageItem::Date{}).time_since_epoch().count());
            break;
        case StorageViewSortOrder::size:
            numbers.push_back(item.size().value_or(0));
            break;
        case StorageViewSortOrder::none:
            break;
        }
    }
    std::vector<std::size_t> places(values.size());
    std::iota(places.begin(), places.end(), std::size_t(0));
    std::stable_sort(places.begin(), places.end(), [&](std::size_t a, std::size_t b) {
        if (byText)
            return texts[a] < texts[b];
        if (order == StorageViewSortOrder::date)
            return dates[a] < dates[b];
        return numbers[a] < numbers[b];
    });
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (const std::size_t place : places)
        sorted.push_back(std::move(values[place]));
    values = std::move(sorted);
}

}  // namespace storageitemsort
