/*
 * Tests SystemInfos' language resolution, data folders and dark-mode flag, plus a few constants.
 * loadLanguageSetting takes the preferred-language list and sets the system language from its
 * first entry only. A stored setting overrides that only when the stored text is an exact language
 * name, and effectiveLanguage joins the two. The folder tests point XDG_DATA_HOME inside the
 * temporary home and check that directories are created with their parents and that existing paths
 * are left alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/SystemInfos.h"
#include "support/TestSupport.h"

namespace {

class SystemInfosTest : public testsupport::TempHomeTest {
protected:
    // Each test may change the setting, so it goes back to system to stop one test leaking into
    // the next.
    void TearDown() override { SystemInfos::setLanguage(Language::system); }
};

}  // namespace

TEST_F(SystemInfosTest, SystemLanguageFollowsTheFirstPreferredLanguage)
{
    struct Case {
        std::vector<std::string> preferred;
        Language before;
        Language expected;
    };
    // Only the first entry counts, and it means Japanese only when its language part is exactly
    // lower-case "ja"; "JA", "jav" and "jab-x" all give English.
    const Case cases[] = {
        {{"ja-JP", "en-US"}, Language::en, Language::ja},
        {{"en-US", "ja-JP"}, Language::ja, Language::en},
        {{"ja"}, Language::en, Language::ja},
        {{"JA"}, Language::ja, Language::en},
        {{"jav"}, Language::ja, Language::en},
        {{"jab-x"}, Language::ja, Language::en},
        // An empty list leaves the system language as it was.
        {{}, Language::ja, Language::ja},
        {{}, Language::en, Language::en},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.preferred));
        // A one-entry list sets the starting system language so that the empty-list cases can show
        // it is kept.
        SystemInfos::loadLanguageSetting({c.before == Language::ja ? "ja" : "en"});
        ASSERT_EQ(SystemInfos::systemLanguage(), c.before);
        SystemInfos::loadLanguageSetting(c.preferred);
        EXPECT_EQ(SystemInfos::systemLanguage(), c.expected);
        // Loading from the desktop list never changes the setting itself, so the effective
        // language equals the system language.
        EXPECT_EQ(SystemInfos::language(), Language::system);
        EXPECT_EQ(SystemInfos::effectiveLanguage(), c.expected);
    }
}

TEST_F(SystemInfosTest, StoredSettingOverridesOnlyWhenItIsAnExactName)
{
    struct Case {
        std::optional<std::string> stored;
        Language setting;
        Language effective;  // with a Japanese desktop
    };
    // Only the exact stored names "system", "en" and "ja" are accepted; a different case, a
    // leading space, a long name or an empty string all fall back to system, which here resolves
    // to Japanese.
    const Case cases[] = {
        {std::nullopt, Language::system, Language::ja},
        {"system", Language::system, Language::ja},
        {"en", Language::en, Language::en},
        {"ja", Language::ja, Language::ja},
        {"EN", Language::system, Language::ja},
        {" en", Language::system, Language::ja},
        {"english", Language::system, Language::ja},
        {"", Language::system, Language::ja},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(unset)"));
        SystemInfos::setLanguage(Language::system);
        if (c.stored)
            standardUserDefaults().set(DEFAULTS_KEY_LANGUAGE, *c.stored);
        else
            standardUserDefaults().remove(DEFAULTS_KEY_LANGUAGE);
        // Japanese comes first, so the system language is Japanese for every case.
        SystemInfos::loadLanguageSetting({"ja-JP", "en-US"});
        EXPECT_EQ(SystemInfos::language(), c.setting);
        EXPECT_EQ(SystemInfos::effectiveLanguage(), c.effective);
        // A setting that does not match is never corrected in the store.
        EXPECT_EQ(standardUserDefaults().string(DEFAULTS_KEY_LANGUAGE), c.stored);
    }
}

TEST_F(SystemInfosTest, LanguageNamesAreTheStoredForms)
{
    // These names are the same texts that the stored setting accepts.
    EXPECT_STREQ(name(Language::system), "system");
    EXPECT_STREQ(name(Language::en), "en");
    EXPECT_STREQ(name(Language::ja), "ja");
}

TEST_F(SystemInfosTest, DataFolderIsCreatedWithItsParents)
{
    const auto dataHome = home.dataHome() / "deeper" / "share";
    // The nested path does not exist yet, so this checks that parent folders are created, not just
    // the last one.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    const std::string expected = (dataHome / "org.quillmere.Quillmere").string();
    ASSERT_FALSE(std::filesystem::exists(dataHome));

    EXPECT_EQ(SystemInfos::applicationDataPath(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    // A second call returns the same path even though the folder now exists.
    EXPECT_EQ(SystemInfos::applicationDataPath(), expected);

    // The folder constants each begin with "/", so they are joined to the base path by plain
    // concatenation.
    const std::string history = SystemInfos::createDirectory(expected + HISTORY_FOLDER + THUMBNAILS_FOLDER);
    EXPECT_EQ(history, expected + "/history/thumbnails");
    EXPECT_TRUE(std::filesystem::is_directory(history));
    EXPECT_EQ(std::string(LOG_FOLDER), "/log");
    EXPECT_EQ(std::string(ACCOUNT_FOLDER), "/account");
}

TEST_F(SystemInfosTest, CreateDirectoryLeavesWhatExists)
{
    const auto file = home.path() / "plain-file";
    std::ofstream(file) << "keep";
    // An existing path is returned as is, even when it is a regular file, and the file's four
    // bytes stay untouched.
    EXPECT_EQ(SystemInfos::createDirectory(file.string()), file.string());
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(std::filesystem::file_size(file), 4u);
}

TEST_F(SystemInfosTest, StoredInterfaceStyleDecidesDarkMode)
{
    // Only the exact value "Dark" turns dark mode on; a different case or a trailing space does
    // not.
    const std::pair<const char*, bool> cases[] = {{"Dark", true}, {"dark", false}, {"Light", false}, {"Dark ", false}};
    for (const auto& [style, dark] : cases) {
        SCOPED_TRACE(style);
        standardUserDefaults().set("AppleInterfaceStyle", style);
        EXPECT_EQ(SystemInfos::isDarkMode(), dark);
    }
}

TEST(Constants, PrivatePasteboardTypeIsTheBundleIdentifierWithItsSuffix)
{
    // The drag-and-drop type is built from the bundle identifier, so changing the identifier
    // changes this type as well.
    EXPECT_EQ(PBOARD_TYPE_DND_INTERNAL, std::string(applicationBundleIdentifier) + "-dnd_internal-clipboardtype");
    EXPECT_EQ(PBOARD_TYPE_DND_INTERNAL, "org.quillmere.Quillmere-dnd_internal-clipboardtype");
    EXPECT_EQ(TEXT_COLOR.red(), 22);
    EXPECT_EQ(TEXT_COLOR.alpha(), 255);
}
