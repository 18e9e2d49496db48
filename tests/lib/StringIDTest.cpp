/*
 * Checks the StringID enumeration against its raw-name functions. rawValue and fromRawValue must
 * invert each other across all 198 entries with no duplicate names. Lookups must match the table
 * spellings exactly, keeping misspelled keys as they are.
 */
#include <gtest/gtest.h>

#include <set>

#include "lib/StringID.h"

namespace {

TEST(StringID, NamesRoundTripAndAreUnique)
{
    // The expected count must be updated together with the enumeration whenever a key is added or
    // removed.
    EXPECT_EQ(stringid::all.size(), 198u);
    std::set<std::string_view> seen;
    for (const StringID id : stringid::all) {
        const auto name = stringid::rawValue(id);
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_EQ(stringid::fromRawValue(name), id) << name;
    }
    EXPECT_EQ(stringid::rawValue(StringID::applicationName), "applicationName");
    EXPECT_EQ(stringid::rawValue(StringID::bytes), "bytes");
}

TEST(StringID, KeepsTheTablesSpellingAndRejectsOthers)
{
    // The tables spell these keys so; a "corrected" spelling must not match.
    const std::pair<const char*, const char*> spellings[] = {
        {"notifySendedFeedback", "notifySentFeedback"},
        {"errorMessageFileCreateionError", "errorMessageFileCreationError"},
        {"confirmRemoveAllHistoies", "confirmRemoveAllHistories"},
        {"accountViewAcountTitle", "accountViewAccountTitle"},
        {"storageRequestWaitnigState", "storageRequestWaitingState"},
        {"fileInformationACLPublilcTitle", "fileInformationACLPublicTitle"},
    };
    for (const auto& [kept, corrected] : spellings) {
        EXPECT_TRUE(stringid::fromRawValue(kept)) << kept;
        EXPECT_FALSE(stringid::fromRawValue(corrected)) << corrected;
    }
    // Lookups are exact, so the empty name, a name that differs only in case or by a trailing
    // space, and names that are not keys all give nothing.
    for (const char* other : {"", "Version", "version ", "zzz", "aaa"})
        EXPECT_FALSE(stringid::fromRawValue(other)) << other;
}

}  // namespace
