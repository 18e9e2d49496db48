/*
 * Checks the English (Base) and Japanese string tables against the list of string ids. Each id
 * must have text in both tables, and both texts of a key must carry the same @-placeholders. Those
 * placeholders must match the ones the calling code fills in, and the date-time formats may use
 * only pattern letters that Qt and Unicode read alike.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "lib/StringID.h"
#include "lib/StringTable.h"
#include "support/TestSupport.h"

namespace {

StringTable loadTable(const char* localization)
{
    // Reads <resources>/<localization>.lproj/Localize.strings. A load failure is recorded as a
    // test failure, but an empty table is still returned so the remaining checks run.
    const auto path = testsupport::resourceDir() / (std::string(localization) + ".lproj") / "Localize.strings";
    std::string error;
    auto table = StringTable::load(path, &error);
    EXPECT_TRUE(table) << path << ": " << error;
    return table.value_or(StringTable());
}

std::set<std::string> placeholders(const std::string& text)
{
    // A placeholder is "@" followed by uppercase letters, so "Version @VERSION (@BUILD)" yields
    // {"@BUILD", "@VERSION"}. Using a set makes order and repeats irrelevant.
    static const std::regex word("@[A-Z]+");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

TEST(LocalizeTables, EveryKeyHasAnEnglishAndAJapaneseText)
{
    const StringTable en = loadTable("Base");
    const StringTable ja = loadTable("ja");
    EXPECT_EQ(en.size(), stringid::all.size());
    EXPECT_EQ(ja.size(), stringid::all.size());
    for (const StringID id : stringid::all) {
        const std::string key(stringid::rawValue(id));
        const auto english = en.find(key);
        const auto japanese = ja.find(key);
        // ASSERT ends the test at the first missing key, because the dereferences below need a
        // value.
        ASSERT_TRUE(english) << key;
        ASSERT_TRUE(japanese) << key;
        EXPECT_FALSE(english->empty()) << key;
        // A Japanese text equal to its key is taken as an entry left untranslated.
        EXPECT_NE(*japanese, key) << key;
        EXPECT_EQ(placeholders(*english), placeholders(*japanese)) << key;
    }
}

TEST(LocalizeTables, TextsCarryThePlaceholdersTheirCallersFill)
{
    const std::map<StringID, std::set<std::string>> expected = {
        {StringID::version, {"@VERSION", "@BUILD"}},
        {StringID::preferencesVersionTitle, {"@VERSION"}},
        {StringID::notifyAccountConnected, {"@ACCOUNT"}},
        {StringID::notifyVellumcrateLoggedin, {"@ACCOUNT"}},
        {StringID::notifyVellumcrateLoggedout, {"@ACCOUNT"}},
        {StringID::confirmRemoveAccount, {"@ACCOUNT"}},
        {StringID::errorMessageCanNotRemoveItem, {"@TARGET"}},
        {StringID::confirmRemoveFileNoRestore, {"@FILE"}},
        {StringID::confirmRemoveFolderNoRestore, {"@FOLDER", "@DISPLAYNAME"}},
        {StringID::storageEnumChildrenRequest, {"@TARGET"}},
        {StringID::storageDownloadRequest, {"@SRC", "@DST"}},
        {StringID::storageUploadRequest, {"@SRC", "@DST"}},
        {StringID::storageCreateFolderRequest, {"@SRC"}},
        {StringID::storageDeleteRequest, {"@TARGET"}},
        {StringID::storageRenameRequest, {"@TARGET"}},
        {StringID::storageSingleFileCopyRequest, {"@SRC", "@DST"}},
        {StringID::storageSingleFolderCopyRequest, {"@SRC", "@DST"}},
        {StringID::storageSingleFolderDeleteRequest, {"@DST"}},
        {StringID::storageMultiFileFolderCopyRequest, {"@SRC", "@DST"}},
        {StringID::storageMultiFileFolderDeleteRequest, {"@DST"}},
        {StringID::confirmOverwriteMessage, {"@TARGET"}},
        {StringID::fileInformationTitle, {"@ACCOUNT", "@TARGET"}},
        {StringID::fileInformationCreationTitle, {"@TARGET"}},
    };
    const StringTable en = loadTable("Base");
    for (const StringID id : stringid::all) {
        const std::string key(stringid::rawValue(id));
        const auto it = expected.find(id);
        // Ids absent from the map must have no placeholders at all, and a missing English text
        // counts as empty.
        const std::set<std::string> want = it == expected.end() ? std::set<std::string>{} : it->second;
        EXPECT_EQ(placeholders(en.find(key).value_or("")), want) << key;
    }
}

TEST(LocalizeTables, DateFormatsUseOnlyPortablePatternLetters)
{
    // y, M, d, H, m and s mean the same to Qt and to Unicode date patterns.
    static const std::regex portable("^[yMdHms /:.,\\-]+$");
    for (const char* localization : {"Base", "ja"}) {
        const auto format = loadTable(localization).find("dateTimeFormat");
        ASSERT_TRUE(format) << localization;
        // The whole format must match, so any other letter, such as a 12-hour or weekday pattern,
        // fails.
        EXPECT_TRUE(std::regex_match(*format, portable)) << localization << ": " << *format;
    }
}

}  // namespace
