/*
 * Checks how StorageWindowState keeps each account's window frame, view type and sort order as one
 * text entry in a user-defaults dictionary keyed by account id. The helpers read and write that
 * dictionary directly. This lets a test place raw entries, run load or save on a state, and
 * compare the text that comes back. A state that loads nothing saves as a zero frame, list view
 * and no sort order, so many cases expect that text. The tests run under a temporary home, and one
 * of them copies its settings file into a second home. The last test calls capturedGroups on its
 * own.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "account/AmazonS3Account.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "storagewindow/StorageWindowState.h"
#include "support/TestSupport.h"

namespace {

using platform::DefaultsValue;
namespace fs = std::filesystem;

// Only the id matters here, since it is the key of the account's entry in the dictionary.
std::shared_ptr<Account> account(const std::string& id) { return std::make_shared<AmazonS3Account>(id); }

// Replaces the whole dictionary, so entries for other ids exist only when a test lists them.
void storeStates(DefaultsValue::Dictionary states)
{
    standardUserDefaults().set(DEFAULTS_KEY_WINDOWSTATE, DefaultsValue(std::move(states)));
}

DefaultsValue::Dictionary storedStates()
{
    // When the key holds no dictionary, this gives an empty one, so lookups simply find nothing.
    return standardUserDefaults().dictionary(DEFAULTS_KEY_WINDOWSTATE).value_or(DefaultsValue::Dictionary{});
}

std::string storedText(const std::string& id)
{
    const auto states = storedStates();
    const auto found = states.find(id);
    // An entry that is missing or not text becomes a marker string, so a failed expectation shows
    // it instead of dereferencing an empty optional.
    return found != states.end() && found->second.text() ? *found->second.text() : "(no text)";
}

class StorageWindowStateTest : public testsupport::TempHomeTest {};

TEST_F(StorageWindowStateTest, AnEntryLoadsPartByPartAndSavesBackInItsOwnForm)
{
    // The text a state saves when loading changed nothing: a zero frame, list view and no sort
    // order.
    const std::string fresh = "frame:0 0 0 0,type:list,sort:none";
    // Each comma-separated part of an entry sets at most one value, and a later part overrides an
    // earlier one. Examples: "sort:size,sort:date" ends as date, and "type:icon;sort:name" is one
    // part that yields only icon. A part with two matches of one kind, a negative or overflowing
    // number, or a frame with three numbers changes nothing. Matching is case-sensitive but not
    // anchored, so "xframe:" still counts. The saved text is always in frame, type, sort order,
    // whatever the entry's order.
    const struct {
        const char* entry;
        const char* saved;  // what a fresh state holds after loading the entry
    } cases[] = {
        {"type:icon", "frame:0 0 0 0,type:icon,sort:none"},
        {"sort:size,sort:date", "frame:0 0 0 0,type:list,sort:date"},
        {"frame:10 20 800 600,type:icon,sort:name", "frame:10 20 800 600,type:icon,sort:name"},
        {"sort:type,type:icon,frame:1 2 3 4", "frame:1 2 3 4,type:icon,sort:type"},
        {"frame:-100 20 800 600", fresh.c_str()},
        {"frame:1 2 3", fresh.c_str()},
        {"frame:1 2 3 4 frame:5 6 7 8", fresh.c_str()},
        {"frame:12345678901234567890 1 2 3", fresh.c_str()},
        // A frame part with a number too long for 64 bits is done: its type is not read.
        {"frame:12345678901234567890 1 2 3 type:icon", fresh.c_str()},
        {"frame:9223372036854775807 1 2 3", "frame:9223372036854775807 1 2 3,type:list,sort:none"},
        {"", fresh.c_str()},
        {",,", fresh.c_str()},
        {"xframe:1 2 3 4", "frame:1 2 3 4,type:list,sort:none"},
        {"view type:icon now, sort:name!", "frame:0 0 0 0,type:icon,sort:name"},
        {"Type:icon", fresh.c_str()},
        {"type:ICON", fresh.c_str()},
        {"sort:Date", fresh.c_str()},
        {"type:icon type:list", fresh.c_str()},
        {"type:icon;sort:name", "frame:0 0 0 0,type:icon,sort:none"},
    };
    const auto user = account("user-1");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("entry \"") + c.entry + "\"");
        storeStates({{user->id(), DefaultsValue(c.entry)}});
        // A new state for each case, so a value loaded by an earlier case cannot leak into the
        // expected text.
        StorageWindowState state;
        state.load(*user);
        // Saving right after loading turns what was loaded into text that can be compared.
        state.save(*user);
        EXPECT_EQ(storedText(user->id()), c.saved);
    }
}

TEST_F(StorageWindowStateTest, WhatTheEntryLacksKeepsItsValue)
{
    const auto user = account("user-1");
    StorageWindowState state;
    state.frame = QRectF(1, 2, 3, 4);
    state.type = StorageViewType::icon;
    state.sort = StorageViewSortOrder::size;
    // The text is taken before any load, so each check below shows that a load changed nothing.
    const std::string before = state.text();

    // No dictionary, another kind of value in its place, no entry, entries that are no text.
    standardUserDefaults().remove(DEFAULTS_KEY_WINDOWSTATE);
    // No dictionary at all under the key.
    state.load(*user);
    EXPECT_EQ(state.text(), before);
    // The key holds a plain string instead of a dictionary.
    standardUserDefaults().set(DEFAULTS_KEY_WINDOWSTATE, DefaultsValue("type:list"));
    state.load(*user);
    EXPECT_EQ(state.text(), before);
    for (const DefaultsValue& entry : {DefaultsValue(5), DefaultsValue(DefaultsValue::Array{DefaultsValue("type:list")}),
                                       DefaultsValue(DefaultsValue::Dictionary{{"type", DefaultsValue("list")}})}) {
        // The other account's valid entry must not be used when the user's own entry is not text.
        storeStates({{"someone-else", DefaultsValue("type:list,sort:none")}, {user->id(), entry}});
        state.load(*user);
        EXPECT_EQ(state.text(), before);
    }

    // A partial entry replaces only the value it names. The frame and type set above stay.
    storeStates({{user->id(), DefaultsValue("sort:name")}});
    state.load(*user);
    EXPECT_EQ(state.frame, QRectF(1, 2, 3, 4));
    EXPECT_EQ(state.type, StorageViewType::icon);
    EXPECT_EQ(state.sort, StorageViewSortOrder::name);
}

// Saving drops the fraction toward zero and clamps each frame number to the signed 64-bit range.
// For example, 0.5 and -0.5 both give 0, 600.99 gives 600 and -100.7 gives -100. 2^63 and 1e30
// clamp to 9223372036854775807, and -1e30 clamps to -9223372036854775808.
TEST_F(StorageWindowStateTest, TheFrameSavesTruncatedTowardZeroWithinSixtyFourBits)
{
    const struct {
        QRectF frame;
        const char* saved;
    } cases[] = {
        {QRectF(0.5, -0.5, 799.9, 600.99), "frame:0 0 799 600"},
        {QRectF(-100.7, -1, 1e3, 2), "frame:-100 -1 1000 2"},
        {QRectF(9223372036854775808.0, 1e30, -1e30, -9223372036854775808.0),
         "frame:9223372036854775807 9223372036854775807 -9223372036854775808 -9223372036854775808"},
    };
    const auto user = account("user-1");
    for (const auto& c : cases) {
        StorageWindowState state;
        state.frame = c.frame;
        state.save(*user);
        EXPECT_EQ(storedText(user->id()), std::string(c.saved) + ",type:list,sort:none");
    }

    // The largest number loads as a double that rounds up, and still saves as itself.
    storeStates({{user->id(), DefaultsValue("frame:9223372036854775807 9223372036854775295 0 0")}});
    StorageWindowState state;
    state.load(*user);
    EXPECT_EQ(state.frame.x(), 9223372036854775808.0);
    state.save(*user);
    // Near 2^63, doubles are 1024 apart. 9223372036854775295 is 513 below 2^63 and 511 above 2^63
    // - 1024, so it loads as 9223372036854774784 and saves as that. The x value, loaded as 2^63,
    // clamps back to the largest 64-bit number.
    EXPECT_EQ(storedText(user->id()), "frame:9223372036854775807 9223372036854774784 0 0,type:list,sort:none");
}

TEST_F(StorageWindowStateTest, AccountsKeepTheirStatesThroughTheSettingsFileAndOthersEntriesStay)
{
    const auto first = account("first-id");
    const auto second = account("second-id");
    // Entries for an id with no account and for a non-text value. Saving other accounts must keep
    // both.
    storeStates({{"removed-id", DefaultsValue("frame:1 1 1 1,type:icon,sort:size")}, {"odd-id", DefaultsValue(7)}});

    StorageWindowState firstState;
    firstState.frame = QRectF(10, 20, 800, 600);
    firstState.type = StorageViewType::icon;
    firstState.sort = StorageViewSortOrder::date;
    firstState.save(*first);
    StorageWindowState secondState;
    secondState.sort = StorageViewSortOrder::type;
    secondState.save(*second);
    // Saved again, as the shell does each time it saves the account list.
    firstState.save(*first);

    const auto states = storedStates();
    // Four ids: the two seeded ones plus first and second. Saving first twice rewrites its entry
    // instead of adding one.
    EXPECT_EQ(states.size(), 4u);
    EXPECT_EQ(storedText("removed-id"), "frame:1 1 1 1,type:icon,sort:size");
    EXPECT_EQ(states.at("odd-id"), DefaultsValue(7));

    // Another home holding a copy of the settings file: the states come from the file.
    const fs::path file = standardUserDefaults().filePath();
    // A second temporary home gives a different settings path. After the copy, each load can only
    // find the states in the file.
    testsupport::TempHome later;
    const fs::path copy = standardUserDefaults().filePath();
    ASSERT_NE(copy, file);
    fs::create_directories(copy.parent_path());
    fs::copy_file(file, copy);
    StorageWindowState firstLoaded, secondLoaded, newLoaded;
    firstLoaded.load(*first);
    secondLoaded.load(*second);
    // An id with no entry loads nothing, so it keeps the fresh values.
    newLoaded.load(*account("new-id"));
    EXPECT_EQ(firstLoaded.frame, QRectF(10, 20, 800, 600));
    EXPECT_EQ(firstLoaded.type, StorageViewType::icon);
    EXPECT_EQ(firstLoaded.sort, StorageViewSortOrder::date);
    // The second account never set a frame, so the empty rectangle it saved loads back.
    EXPECT_EQ(secondLoaded.frame, QRectF());
    EXPECT_EQ(secondLoaded.type, StorageViewType::list);
    EXPECT_EQ(secondLoaded.sort, StorageViewSortOrder::type);
    EXPECT_EQ(newLoaded.text(), "frame:0 0 0 0,type:list,sort:none");
    EXPECT_EQ(storedText("removed-id"), "frame:1 1 1 1,type:icon,sort:size");
}

TEST(StorageWindowStateCaptureTest, GroupsOfEveryMatchInOrderAndNoneForABadPattern)
{
    using Groups = std::vector<std::string>;
    // The groups of every match come one after another, in match order.
    EXPECT_EQ(StorageWindowState::capturedGroups("a1b22 c333", R"(([a-z])(\d+))"),
              (Groups{"a", "1", "b", "22", "c", "333"}));
    EXPECT_EQ(StorageWindowState::capturedGroups("nothing here", R"((\d+))"), Groups{});
    // Matching is case-sensitive, so no match gives an empty vector, not nullopt.
    EXPECT_EQ(StorageWindowState::capturedGroups("Type:icon", "type:(icon)"), Groups{});
    EXPECT_EQ(StorageWindowState::capturedGroups("ünïcode type:list", "type:(list)"), Groups{"list"});
    // Only a pattern that cannot be compiled gives nullopt.
    EXPECT_EQ(StorageWindowState::capturedGroups("text", "(unclosed"), std::nullopt);
}

}  // namespace
