/*
 * Tests StringManager's text lookup, placeholder replacement and error texts. LanguageTest saves
 * the interface language when the fixture is built and puts it back when the fixture is destroyed.
 * FixtureTables writes a Base table and a small ja table as Localize.strings inside .lproj folders
 * under the temporary home, then builds a manager over that folder. The other tests use the shared
 * manager over the application's own tables, or a manager over a folder that does not exist.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "support/TestSupport.h"

namespace {

// Restores the interface language that a test changes.
class LanguageTest : public testsupport::TempHomeTest {
protected:
    // Restores in the destructor, so the language comes back even when an assertion ends the test
    // body early.
    ~LanguageTest() override { SystemInfos::setLanguage(m_saved); }

private:
    // Initialised when the fixture is built, which is before the test body can change the
    // language.
    Language m_saved = SystemInfos::language();
};

// A manager over small tables of its own.
class FixtureTables : public LanguageTest {
protected:
    // Base members are built first, so home already exists when writeTables runs in this
    // initialiser.
    StringManager manager{writeTables(home.path())};

private:
    static std::filesystem::path writeTables(const std::filesystem::path& folder)
    {
        // Base holds every fixture key; ja holds only two, so the other lookups in Japanese must
        // fall back.
        write(folder, "Base", R"T(
"version" = "Version @VERSION (@BUILD)";
"notifyAccountConnected" = "@ACCOUNT is connected. Welcome back, @ACCOUNT.";
"storageSingleFileCopyRequest" = "Copy @SRC to @DST";
"confirmOverwriteMessage" = "Replace @TARGET? (@target stays)";
"bytes" = "bytes";
"errorMessageLoginFailed" = "Sign-in failed.";
"errorMessageCanceled" = "Canceled.";
)T");
        write(folder, "ja", R"T(
"version" = "バージョン @VERSION (@BUILD)";
"errorMessageLoginFailed" = "ログインできませんでした。";
)T");
        return folder;
    }

    static void write(const std::filesystem::path& resources, const char* localization, const char* text)
    {
        // Each localisation gets its own "<name>.lproj" folder, and create_directories also
        // creates any missing parents.
        const auto folder = resources / (std::string(localization) + ".lproj");
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Localize.strings") << text;
    }
};

TEST_F(FixtureTables, FindsTextsAndFallsBackToTheKeyName)
{
    EXPECT_EQ(manager.string(Language::en, StringID::bytes), "bytes");
    // A key missing from ja falls back to the Base text; English reads Base directly.
    EXPECT_EQ(manager.string(Language::ja, StringID::bytes), "bytes");  // missing from ja
    EXPECT_EQ(manager.string(Language::ja, StringID::version), "バージョン @VERSION (@BUILD)");
    // When no table has the key, the key's raw name comes back as the text.
    EXPECT_EQ(manager.string(Language::en, StringID::folder), "folder");  // missing from both
}

TEST_F(FixtureTables, ReplacesPlaceholdersInOnePass)
{
    struct Case {
        const char* name;
        StringID id;
        StringManager::Replacements map;
        const char* expected;
    };
    // The cases show a single pass over the template: text put in by a replacement is never
    // scanned again, so "@DST" inside a value and "$1 \0 %s" come out literally. Unmatched
    // placeholders stay, unused or empty keys are ignored, and matching is case-sensitive.
    const Case cases[] = {
        {"twice", StringID::notifyAccountConnected, {{"@ACCOUNT", "Work"}},
            "Work is connected. Welcome back, Work."},
        {"two placeholders", StringID::version, {{"@VERSION", "1.2.3"}, {"@BUILD", "45"}}, "Version 1.2.3 (45)"},
        {"case-sensitive", StringID::confirmOverwriteMessage, {{"@TARGET", "a.txt"}},
            "Replace a.txt? (@target stays)"},
        {"value naming another placeholder", StringID::storageSingleFileCopyRequest,
            {{"@SRC", "/b/x@DST"}, {"@DST", "/c"}}, "Copy /b/x@DST to /c"},
        {"value naming itself", StringID::storageSingleFileCopyRequest, {{"@SRC", "@SRC@SRC"}, {"@DST", "$1 \\0 %s"}},
            "Copy @SRC@SRC to $1 \\0 %s"},
        {"no entry for a placeholder", StringID::version, {{"@VERSION", "2"}}, "Version 2 (@BUILD)"},
        {"entry for no placeholder", StringID::version, {{"@FILE", "x"}}, "Version @VERSION (@BUILD)"},
        {"empty map", StringID::version, {}, "Version @VERSION (@BUILD)"},
        {"empty key ignored", StringID::version, {{"", "!"}}, "Version @VERSION (@BUILD)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(manager.string(Language::en, c.id, c.map), c.expected);
    }
    // With no replacement map, the template comes back unchanged.
    EXPECT_EQ(manager.string(Language::en, StringID::version), "Version @VERSION (@BUILD)");
    // The longer of two placeholders that start alike wins.
    EXPECT_EQ(StringManager::replacePlaceholders("@A @AB", {{"@A", "1"}, {"@AB", "2"}}), "1 2");
}

TEST_F(FixtureTables, ErrorTextsFollowTheLanguageOfTheMoment)
{
    SystemInfos::setLanguage(Language::ja);
    // errorText reads the current SystemInfos language on each call, not a language fixed when the
    // manager was built.
    EXPECT_EQ(manager.errorText(StorageError::Code::loginFailed), "ログインできませんでした。");
    SystemInfos::setLanguage(Language::en);
    EXPECT_EQ(manager.errorText(StorageError::Code::loginFailed), "Sign-in failed.");
    // invalidSession shares the loginFailed text.
    EXPECT_EQ(manager.errorText(StorageError::Code::invalidSession), manager.errorText(StorageError::Code::loginFailed));
    EXPECT_EQ(manager.errorText(StorageError::Code::canceled), "Canceled.");
    // The nothing code has no text at all, not even a fallback key name.
    EXPECT_EQ(manager.errorText(StorageError::Code::nothing), std::nullopt);
    // `system` resolves to the effective language.
    EXPECT_EQ(manager.string(Language::system, StringID::version), "Version @VERSION (@BUILD)");
}

TEST_F(LanguageTest, SharedTablesGiveEveryCodeItsOwnText)
{
    const StringManager& shared = StringManager::shared();
    for (const Language language : {Language::en, Language::ja}) {
        SystemInfos::setLanguage(language);
        // Error codes 1 through 9 made by makeCode must each have real text in both languages.
        for (int raw = 1; raw <= 9; ++raw) {
            const auto code = *StorageError::makeCode(raw);
            const auto text = shared.errorText(code);
            ASSERT_TRUE(text) << raw;
            // rfind with start 0 returns 0 only for a prefix, so this fails when the text is the
            // "errorMessage…" key name left by a missing entry.
            EXPECT_NE(text->rfind("errorMessage", 0), 0u) << raw << ": " << *text;
        }
    }
    SystemInfos::setLanguage(Language::ja);
    // effectiveLanguage follows the setting just made, so this reads the Japanese table.
    const std::string japanese = shared.string(SystemInfos::effectiveLanguage(), StringID::cancelButtonTitle);
    SystemInfos::setLanguage(Language::en);
    EXPECT_EQ(shared.string(SystemInfos::effectiveLanguage(), StringID::cancelButtonTitle), "Cancel");
    EXPECT_NE(japanese, "Cancel");
}

TEST_F(LanguageTest, MissingTablesGiveKeyNames)
{
    // A folder with no tables loads nothing, so every lookup gives the key name in every language.
    StringManager empty(home.path() / "nothing-here");
    EXPECT_EQ(empty.string(Language::en, StringID::okButtonTitle), "okButtonTitle");
    EXPECT_EQ(empty.string(Language::ja, StringID::okButtonTitle), "okButtonTitle");
}

}  // namespace
