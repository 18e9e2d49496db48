/*
 * Checks that storageitemsort::sort, for each sort order, puts items in the same sequence as
 * std::stable_sort does with the matching StorageItemUtil comparison, and that the none order
 * leaves them as they were. mixedFolder builds one varied set of TestItems that every case sorts,
 * and namesOf turns a result into readable strings for the failure message.
 */
#include "storagewindow/StorageItemSort.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "ListViewTestSupport.h"

namespace {

using listviewtest::TestItem;
using Items = std::vector<std::shared_ptr<StorageItem>>;
using namespace std::chrono_literals;

// Each entry is the display name, "@" and the size, so the two items that share a name can still
// be told apart in a failure message; a missing size prints as 0, the same as a real size of 0.
std::vector<std::string> namesOf(const Items& items)
{
    std::vector<std::string> names;
    for (const auto& item : items)
        names.push_back(item->displayName() + "@" + std::to_string(item->size().value_or(0)));
    return names;
}

// Names that meet in their first eight bytes or differ only after them, shorter than
// eight bytes, with a NUL, in bytes above 0x7f (composed and decomposed spellings),
// and twice the same; dates around 1970 and none; sizes 0, none and the largest.
Items mixedFolder()
{
    const std::string names[] = {"IMG_00010.jpg",
                                 "IMG_00001.jpg",
                                 "IMG_0000",
                                 "IMG_000",
                                 "IMG_00001.jpg",
                                 std::string("IMG_\0a", 6),
                                 std::string("IMG_\0", 5),
                                 "",
                                 "b",
                                 "Zeta",
                                 "\xC3\x85ngstr\xC3\xB6m",
                                 "A\xCC\x8Angstr\xC3\xB6m",
                                 "\xC3\xA9t\xC3\xA9",
                                 "folder",
                                 "report 2024-01-15 final version.txt",
                                 "report 2024-01-15 final.txt"};
    Items items;
    int i = 0;
    for (const auto& name : names) {
        // The second argument is true only for the entry named "folder".
        auto item = std::make_shared<TestItem>(name, name == "folder");
        // Indices 0, 4, 8 and 12 get no size. Of the rest, multiples of 3 get UINT64_MAX and the
        // others get i % 5: i=1 gives 1, i=2 gives 2, i=5 gives 0 and i=14 gives 4.
        if (i % 4 != 0)
            item->m_size = i % 3 == 0 ? UINT64_MAX : std::uint64_t(i % 5);
        // Indices 0, 5, 10 and 15 get no date. The others sit whole days from the clock's epoch,
        // signed by parity: i=1 gives -24h, i=2 gives +48h, i=3 lands exactly on the epoch and i=4
        // gives +24h.
        if (i % 5 != 0)
            item->m_date = StorageItem::Date{} + std::chrono::hours(24 * (i % 3) * (i % 2 == 0 ? 1 : -1));
        items.push_back(std::move(item));
        ++i;
    }
    return items;
}

TEST(StorageItemSortTest, SortsAsAStableSortWithTheOrdersComparison)
{
    // Pairs each sort order with the comparison its result must agree with.
    const struct {
        StorageViewSortOrder order;
        bool (*less)(const StorageItem&, const StorageItem&);
    } cases[] = {
        {StorageViewSortOrder::name, StorageItemUtil::compareByName},
        {StorageViewSortOrder::date, StorageItemUtil::compareByDate},
        {StorageViewSortOrder::size, StorageItemUtil::compareBySize},
        {StorageViewSortOrder::type, StorageItemUtil::compareByType},
    };
    const Items folder = mixedFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.order));
        // Both ways round, so that equal keys show they keep their places.
        for (bool reversed : {false, true}) {
            // Only the shared pointers are copied, so EXPECT_EQ compares object identity, and
            // duplicate names or equal keys must come out in exactly the stable order.
            Items items = folder;
            if (reversed)
                std::reverse(items.begin(), items.end());
            Items expected = items;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const auto& a, const auto& b) { return c.less(*a, *b); });
            // The accessor maps each shared pointer to its StorageItem, so sort can work on any
            // element type.
            storageitemsort::sort(items, c.order, [](const auto& item) -> const StorageItem& { return *item; });
            EXPECT_EQ(items, expected) << ::testing::PrintToString(namesOf(items)) << "\n"
                                       << ::testing::PrintToString(namesOf(expected));
        }
    }
    // With the none order, the input order must come back unchanged.
    Items unsorted = folder;
    storageitemsort::sort(unsorted, StorageViewSortOrder::none, [](const auto& item) -> const StorageItem& { return *item; });
    EXPECT_EQ(unsorted, folder);
}

}  // namespace
