/*
 * Checks StorageItemHistory as a back/forward list. A new history holds its one entry at position
 * 0. A push after going back drops every entry past the position. Entries are kept one per push,
 * with no merging or cap. Moving back and then forward lands on the same shared entry object, so
 * view states written into it survive. Entries are built through entry(), which wraps a NamedItem
 * so that names() can read the list back as display names.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "storagewindow/StorageItemHistory.h"
#include "support/StorageItemStub.h"

namespace {

// A stub item whose only content is the name it was given; isFolder reports true for every
// instance.
class NamedItem final : public testsupport::StorageItemStub {
public:
    explicit NamedItem(std::string name) : m_name(std::move(name)) {}
    bool isFolder() const override { return true; }
    std::string displayName() const override { return m_name; }

private:
    std::string m_name;
};

// An empty state subclass: the test compares only pointer identity, so it needs no data.
class TagState final : public StorageViewState {};

using Entry = StorageItemHistory::Item;

// Each call makes a new entry over a new item, so two calls with the same name still give distinct
// entries.
std::shared_ptr<Entry> entry(const std::string& name)
{
    return std::make_shared<Entry>(std::make_shared<NamedItem>(name));
}

// Reads the entries in stored order as display names, so a whole list can be compared in one
// expectation.
std::vector<std::string> names(const StorageItemHistory& history)
{
    std::vector<std::string> result;
    for (const auto& item : history.items())
        result.push_back(item->storageItem->displayName());
    return result;
}

TEST(StorageItemHistoryTest, ANewHistoryHoldsItsEntryAndGoesNowhere)
{
    const auto root = entry("root");
    StorageItemHistory history(root);
    EXPECT_EQ(history.items().size(), 1u);
    EXPECT_EQ(history.position(), 0);
    EXPECT_EQ(history.currentItem(), root);
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.canGoForward());
    // With a single entry, both directions do nothing: the position stays 0 rather than becoming
    // -1 or 1.
    history.move(true);
    history.move(false);
    EXPECT_EQ(history.position(), 0);
}

TEST(StorageItemHistoryTest, EnteringAfterGoingBackDropsTheForwardPart)
{
    StorageItemHistory history(entry("root"));
    for (const char* name : {"A", "B", "C"})
        history.push(entry(name));
    // Root is at position 0, so three pushes leave the position at 3, on C.
    EXPECT_EQ(history.position(), 3);
    history.move(true);
    history.move(true);
    EXPECT_EQ(history.position(), 1);
    EXPECT_TRUE(history.canGoForward());
    // Pushing at position 1 discards B and C and appends D. Four entries become three, and the
    // position is on the new last one.
    history.push(entry("D"));
    EXPECT_EQ(names(history), (std::vector<std::string>{"root", "A", "D"}));
    EXPECT_EQ(history.position(), 2);
    EXPECT_FALSE(history.canGoForward());
    EXPECT_TRUE(history.canGoBack());
}

TEST(StorageItemHistoryTest, EntriesAreNeverMergedOrLimited)
{
    const auto root = entry("root");
    StorageItemHistory history(root);
    const auto folder = root->storageItem;
    // Two entries over the very same item, each pushed separately, still count as two entries.
    history.push(std::make_shared<Entry>(folder));
    history.push(std::make_shared<Entry>(folder));
    EXPECT_EQ(history.items().size(), 3u);
    for (int i = 0; i < 1000; ++i)
        history.push(entry("n"));
    // Three entries plus 1000 pushes gives 1003, with the position on the last one, index 1002.
    EXPECT_EQ(history.items().size(), 1003u);
    EXPECT_EQ(history.position(), 1002);
}

TEST(StorageItemHistoryTest, BackThenForwardReturnsTheSameEntryWithItsStates)
{
    StorageItemHistory history(entry("root"));
    history.push(entry("A"));
    const auto left = history.currentItem();
    const auto listState = std::make_shared<TagState>();
    const auto iconState = std::make_shared<TagState>();
    // The controller writes the states in place before it moves.
    left->storageListViewState = listState;
    left->storageIconViewState = iconState;
    history.move(true);
    EXPECT_EQ(history.currentItem()->storageItem->displayName(), "root");
    history.move(false);
    // Compares shared pointers, so this checks that it is the identical entry, not an equal copy.
    EXPECT_EQ(history.currentItem(), left);
    EXPECT_EQ(history.currentItem()->storageListViewState, listState);
    EXPECT_EQ(history.currentItem()->storageIconViewState, iconState);
}

}  // namespace
