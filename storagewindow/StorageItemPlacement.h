// Where a batch of new children goes among a folder view's rows, so that the rows stay
// in the view's order without sorting them again: a listing's page joins a folder of
// many thousand rows this way. Main thread only (the items' getters).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"
#include "storagewindow/StorageItemSort.h"
#include "storagewindow/StorageViewType.h"

namespace storageitemplacement {

struct Placed {
    // The number of the present rows that come before the item.
    std::size_t before = 0;
    std::shared_ptr<StorageItem> item;
};

inline bool (*comparison(StorageViewSortOrder order))(const StorageItem&, const StorageItem&)
{
    switch (order) {
    case StorageViewSortOrder::name:
        return &StorageItemUtil::compareByName;
    case StorageViewSortOrder::date:
        return &StorageItemUtil::compareByDate;
    case StorageViewSortOrder::size:
        return &StorageItemUtil::compareBySize;
    case StorageViewSortOrder::type:
        return &StorageItemUtil::compareByType;
    case StorageViewSortOrder::none:
        break;
    }
    return nullptr;
}

// `rows` are in the view's order: `order` ascending by its comparison (none: the
// cache's order), equal keys in the cache's order, or all of that reversed when not
// `ascending`; `itemOf(row)` answers the row's StorageItem*. `added` are new children
// without rows; those that `cache` (the parent's children) does not hold are left
// out. Answers them in the view's order, each with its place among the present rows;
// rows of one place make one run.
template <class Row, class ItemOf>
std::vector<Placed> place(const std::vector<Row>& rows, ItemOf itemOf, const StorageItem::Children& added,
                          const StorageItem::Children& cache, StorageViewSortOrder order, bool ascending)
{
    const std::size_t count = rows.size();
    // Worked out in the ascending frame, then turned round for a descending view.
    const auto rowItem = [&](std::size_t i) -> const StorageItem* {
        return itemOf(rows[ascending ? i : count - 1 - i]);
    };
    std::unordered_set<const StorageItem*> wanted;
    for (const auto& item : added)
        if (item)
            wanted.insert(item.get());

    std::vector<Placed> placed;
    if (order == StorageViewSortOrder::none) {
        // Rows follow the cache: one walk of both. Most of the cache has rows already,
        // so the row is compared first.
        std::size_t row = 0;
        for (const auto& item : cache) {
            if (row < count && rowItem(row) == item.get())
                ++row;
            else if (wanted.erase(item.get()))
                placed.push_back({row, item});
        }
    } else {
        StorageItem::Children sorted;
        for (const auto& item : cache)
            if (wanted.erase(item.get()))
                sorted.push_back(item);
        storageitemsort::sort(sorted, order, [](const auto& item) -> const StorageItem& { return *item; });
        const auto less = comparison(order);
        // Equal keys go after the present rows: the new children come later in the cache.
        std::size_t from = 0;
        for (auto& item : sorted) {
            std::size_t low = from;
            std::size_t high = count;
            while (low < high) {
                const std::size_t middle = low + (high - low) / 2;
                if (less(*item, *rowItem(middle)))
                    high = middle;
                else
                    low = middle + 1;
            }
            from = low;
            placed.push_back({low, std::move(item)});
        }
    }
    if (!ascending) {
        for (auto& entry : placed)
            entry.before = count - entry.before;
        std::reverse(placed.begin(), placed.end());
    }
    return placed;
}

// Calls insert(row, first, end) for each run placed[first, end) that goes before one
// present row, top first; `row` is where the run starts once the runs above it are in.
template <class Insert>
void forEachRun(const std::vector<Placed>& placed, Insert insert)
{
    std::size_t inserted = 0;
    for (std::size_t first = 0; first < placed.size();) {
        std::size_t end = first + 1;
        while (end < placed.size() && placed[end].before == placed[first].before)
            ++end;
        insert(placed[first].before + inserted, first, end);
        inserted += end - first;
        first = end;
    }
}

// Puts the placed items into `rows` (a model's rows, in the view's order) run by run,
// as Qt wants rows inserted, one bracket each: a gap of placed.size() empty places
// opens where the first run goes, and the rows between two runs cross it unseen, so
// the rows the views see stay as they are. While a run goes in, the model reads its
// rows around the empty places [gapStart, gapStart + gapSize). For each run:
// beginRun(at, count), then the run's rows from makeRow(placed entry, its row) in
// order, then endRun(). Ends with no gap.
template <class Row, class BeginRun, class MakeRow, class EndRun>
void insertRuns(std::vector<Row>& rows, const std::vector<Placed>& placed, std::size_t& gapStart,
                std::size_t& gapSize, BeginRun beginRun, MakeRow makeRow, EndRun endRun)
{
    if (placed.empty())
        return;
    const std::size_t count = rows.size();
    rows.resize(count + placed.size());
    std::move_backward(rows.begin() + std::ptrdiff_t(placed.front().before), rows.begin() + std::ptrdiff_t(count),
                       rows.end());
    gapStart = placed.front().before;
    gapSize = placed.size();
    forEachRun(placed, [&](std::size_t at, std::size_t first, std::size_t end) {
        // The rows between the run before and this one cross the gap.
        std::move(rows.begin() + std::ptrdiff_t(gapStart + gapSize), rows.begin() + std::ptrdiff_t(at + gapSize),
                  rows.begin() + std::ptrdiff_t(gapStart));
        gapStart = at;
        beginRun(at, end - first);
        for (std::size_t i = first; i < end; ++i, ++gapStart)
            rows[gapStart] = makeRow(placed[i], gapStart);
        gapSize -= end - first;
        endRun();
    });
    gapStart = 0;
}

}  // namespace storageitemplacement
