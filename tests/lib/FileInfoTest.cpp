/*
 * Tests for FileInfo's texts: sizes, kinds and dates, and MIME type identifiers taken from file
 * extensions. The language is global state in SystemInfos, so EnglishTest switches to English for
 * each test and restores the saved language afterwards. Item is a folder stub with an optional
 * folder option and a weakly held parent, used to build a chain from which kindText takes the
 * parent's kind.
 */
#include <gtest/gtest.h>

#include "LocaleSupport.h"
#include "lib/FileInfo.h"
#include "lib/SystemInfos.h"
#include "storage/StorageItem.h"
#include "support/StorageItemStub.h"

namespace {

class EnglishTest : public ::testing::Test {
protected:
    EnglishTest() { SystemInfos::setLanguage(Language::en); }
    ~EnglishTest() override { SystemInfos::setLanguage(m_saved); }

private:
    // A member initializer runs before the constructor body, so this saves the language as it was
    // before the switch to English.
    Language m_saved = SystemInfos::language();
};

using SizeText = EnglishTest;

// Shared by the two size tests, so the very same table must hold under a decimal-comma locale.
void expectSizeTexts()
{
    // Units step by 1000, with at most one decimal and a trailing ".0" removed. 999999 is 999.999
    // KB, which rounds to 1000.0 and shows as "1000 KB", and UINT64_MAX is about 1.8447e19 bytes,
    // which shows as "18.4 EB".
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1001, "1 KB"},  // 1.0 loses its ".0"
        {1500, "1.5 KB"},
        {999999, "1000 KB"},  // the unit is chosen before the rounding
        {1000000, "1 MB"},
        {123456789, "123.5 MB"},
        {UINT64_MAX, "18.4 EB"},
    };
    for (const auto& [size, expected] : cases)
        EXPECT_EQ(FileInfo::sizeText(size), expected) << size;
}

TEST_F(SizeText, UsesDecimalUnitsAndOneDecimal)
{
    expectSizeTexts();
    SystemInfos::setLanguage(Language::ja);
    // Japanese changes only the word for bytes; the unit names stay the same.
    EXPECT_EQ(FileInfo::sizeText(999), "999 バイト");
    EXPECT_EQ(FileInfo::sizeText(1500), "1.5 KB");
}

TEST_F(SizeText, KeepsThePointUnderADecimalCommaLocale)
{
    ScopedLocale german("de_DE.UTF-8");
    if (!german.active())
        GTEST_SKIP() << "cannot build locale de_DE.UTF-8";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Proves that snprintf now writes a decimal comma, so expectSizeTexts below really runs under
    // it.
    ASSERT_STREQ(probe, "1,5");  // the locale is really in force
    expectSizeTexts();
}

TEST(FileInfo, TypeIdentifierComesFromTheExtension)
{
    // Extensions match without regard to case, only the last one counts, and a name with no
    // extension, a leading-dot name, a trailing dot or a dot only in the folder part all give "".
    const std::pair<const char*, const char*> cases[] = {
        {"photo.png", "image/png"},
        {"/a/b/Report.PDF", "application/pdf"},
        {"notes.txt", "text/plain"},
        {"archive.tar.gz", "application/gzip"},  // the last extension only
        {"README", ""},
        {".bashrc", ""},
        {"file.", ""},
        {"dir.d/file", ""},
        {"x.no-such-extension-here", ""},
        {"", ""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(FileInfo::typeIdentifier(path), expected) << path;
    EXPECT_FALSE(FileInfo::typeDescription("image/png").empty());
    // As this case shows, the icon name is the identifier with its '/' turned into '-'.
    EXPECT_EQ(FileInfo::typeIconName("image/png"), "image-png");
    EXPECT_EQ(FileInfo::typeDescription(""), "");
    EXPECT_EQ(FileInfo::typeIconName(""), "");
}

class Item : public testsupport::StorageItemStub {
public:
    Item(std::shared_ptr<StorageItem> parent, std::optional<FolderOption> option)
        : m_parent(parent), m_option(std::move(option))
    {
    }
    bool isFolder() const override { return true; }
    std::string displayName() const override { return "x"; }
    std::shared_ptr<StorageItem> parent() const override { return m_parent.lock(); }
    std::optional<FolderOption> folderOption() const override { return m_option; }

private:
    // The parent is held weakly, so it only lives while the test holds its shared_ptr.
    std::weak_ptr<StorageItem> m_parent;
    std::optional<FolderOption> m_option;
};

using KindText = EnglishTest;

TEST_F(KindText, TakesTheParentsFolderKindElseFolder)
{
    FolderOption buckets;
    buckets.displayName = "Bucket";
    const auto root = std::make_shared<Item>(nullptr, buckets);
    const auto bucket = std::make_shared<Item>(root, std::nullopt);
    const auto folder = std::make_shared<Item>(bucket, std::nullopt);

    // A folder's kind is its parent's folder option's display name: bucket's parent, root, carries
    // "Bucket".
    EXPECT_EQ(FileInfo::kindText(bucket.get()), "Bucket");
    EXPECT_EQ(FileInfo::kindText(folder.get()), "Folder");
    // No parent, or a parent without a folder option, or no item at all, falls back to the
    // localized word for folder.
    EXPECT_EQ(FileInfo::kindText(root.get()), "Folder");
    EXPECT_EQ(FileInfo::kindText(nullptr), "Folder");
    SystemInfos::setLanguage(Language::ja);
    EXPECT_EQ(FileInfo::kindText(nullptr), "フォルダ");
}

using DateText = EnglishTest;

TEST_F(DateText, UsesTheLocalizedPattern)
{
    ScopedTimeZone tz("UTC");
    const auto date = std::chrono::system_clock::from_time_t(978307200 + 3723);  // 2001-01-01 01:02:03Z
    // Seconds are left out of the date text.
    EXPECT_EQ(FileInfo::dateText(date), "Jan 1, 2001 01:02");
    SystemInfos::setLanguage(Language::ja);
    EXPECT_EQ(FileInfo::dateText(date), "2001/01/01 01:02");
    ScopedTimeZone tokyo("Asia/Tokyo");
    // Asia/Tokyo is nine hours ahead of UTC, so 01:02 becomes 10:02.
    EXPECT_EQ(FileInfo::dateText(date), "2001/01/01 10:02");
}

}  // namespace
