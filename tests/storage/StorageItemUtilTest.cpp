/*
 * Tests the sorting, path and logging helpers of StorageItemUtil against a small in-memory item.
 * Item overrides the stub's accessors with plain fields, so a test can set a size or date directly
 * and build a parent chain. sortedNames sorts a copy of the items with one of the util comparators
 * and returns their display names, so an order can be compared as a list of strings. The
 * text-order test checks the strict weak order rules over every pair and triple of a mixed table
 * before checking a few fixed pairs, and the other tests compare exact keys, paths and log lines.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "lib/FileInfo.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/StorageItemUtil.h"
#include "support/LogCapture.h"
#include "support/StorageItemStub.h"

namespace {

using namespace std::chrono_literals;

// name() adds a "name-" prefix and displayName() does not, so the expected strings below show
// which of the two each helper reads. For example, the log lines carry "name-Account", but the
// paths and the sorted names do not.
class Item final : public testsupport::StorageItemStub {
public:
    Item(std::string name, bool folder = false, std::shared_ptr<StorageItem> parent = nullptr)
        : m_name(std::move(name)), m_folder(folder), m_parent(parent)
    {
    }
    bool isFolder() const override { return m_folder; }
    std::string name() const override { return "name-" + m_name; }
    std::string displayName() const override { return m_name; }
    // The parent is held weakly, so lock() returns null once no one else owns it. The tests keep
    // every ancestor alive as a local for as long as they need it.
    std::shared_ptr<StorageItem> parent() const override { return m_parent.lock(); }
    std::optional<std::uint64_t> size() const override { return m_size; }
    std::optional<Date> date() const override { return m_date; }

    // Left empty, these mean "no size" and "no date", which the comparators treat as 0 and as the
    // default Date.
    std::optional<std::uint64_t> m_size;
    std::optional<Date> m_date;

private:
    std::string m_name;
    bool m_folder;
    std::weak_ptr<StorageItem> m_parent;
};

// Builds a file with no parent, which is enough wherever only name, size or date matter.
std::shared_ptr<Item> item(std::string name) { return std::make_shared<Item>(std::move(name)); }

// The items are taken by value, so sorting never reorders the caller's vector. The comparator is a
// plain function pointer, so the StorageItemUtil comparators pass straight in.
std::vector<std::string> sortedNames(std::vector<std::shared_ptr<Item>> items,
                                     bool (*less)(const StorageItem&, const StorageItem&))
{
    std::sort(items.begin(), items.end(), [&](const auto& a, const auto& b) { return less(*a, *b); });
    std::vector<std::string> names;
    for (const auto& i : items)
        names.push_back(i->displayName());
    return names;
}

// std::sort and any key-based sort need textLess to be a strict weak order. This test checks every
// pair and triple of the table for that, and also checks that comparing precomputed textKey values
// gives the same answers.
TEST(StorageItemUtilTest, TextOrderIsAStrictWeakOrderOverAMixedTable)
{
    // The table mixes ASCII case, composed and decomposed accents, full- and half-width kana,
    // ideographs, digits, punctuation and the empty string, so that each kind of character meets
    // every other kind.
    const std::vector<std::string> texts = {
        "Z", "a", "Å" /* composed */, "A\u030A" /* decomposed */, "b", "é", "e\u0301", "f", "10", "9", "",
        "ファイル", "ﾌｧｲﾙ", "漢字", "z", "Zebra", "zebra", "Éclair", "Ω", "a b", "a_b", "ä"};
    const auto less = StorageItemUtil::textLess;
    // Two texts count as equal when neither is less than the other. A strict weak order needs this
    // incomparability to be transitive, which the inner loop checks.
    const auto equal = [&](const std::string& a, const std::string& b) { return !less(a, b) && !less(b, a); };
    // There are 22 texts, so the nested loops run 22 × 22 × 22 = 10648 triples, covering
    // irreflexivity, asymmetry and both transitivity rules.
    for (const auto& a : texts) {
        EXPECT_FALSE(less(a, a)) << a;
        for (const auto& b : texts) {
            EXPECT_FALSE(less(a, b) && less(b, a)) << a << " " << b;
            // Sorting by keys made once gives the same order.
            EXPECT_EQ(less(a, b), StorageItemUtil::textKey(a) < StorageItemUtil::textKey(b)) << a << " " << b;
            for (const auto& c : texts) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << a << " < " << b << " < " << c;
                }
                if (equal(a, b) && equal(b, c)) {
                    EXPECT_TRUE(equal(a, c)) << a << " ~ " << b << " ~ " << c;
                }
            }
        }
    }
    // ASCII in byte order; composed and decomposed spellings are one name.
    EXPECT_TRUE(less("Z", "a"));
    // Texts compare character by character with no numeric reading, so '1' < '9' puts "10" first.
    EXPECT_TRUE(less("10", "9"));
    EXPECT_TRUE(equal("Å", "A\u030A"));
    EXPECT_TRUE(equal("é", "e\u0301"));
    // Together with the next line, this places "Å" after every plain ASCII letter tested here, not
    // between "Z" and "a".
    EXPECT_TRUE(less("a", "Å")) << "the case that made the old order circular";
    EXPECT_FALSE(less("Å", "Z"));
}

TEST(StorageItemUtilTest, ComparatorsSortByNameDateAndSize)
{
    const auto epoch = StorageItem::Date{};
    auto undated = item("undated");
    auto atEpoch = item("atEpoch");
    atEpoch->m_date = epoch;
    auto later = item("later");
    later->m_date = epoch + 24h;
    auto before = item("before");
    before->m_date = epoch - 1s;
    // The undated item counts as the default Date, so it sorts between "before" (one second
    // earlier) and "later" (24 hours after).
    EXPECT_EQ(sortedNames({later, undated, before}, StorageItemUtil::compareByDate),
              (std::vector<std::string>{"before", "undated", "later"}));
    // Neither call returns true, so an item with no date and one dated exactly at the default Date
    // are equivalent.
    EXPECT_FALSE(StorageItemUtil::compareByDate(*undated, *atEpoch));
    EXPECT_FALSE(StorageItemUtil::compareByDate(*atEpoch, *undated)) << "no date counts as 1970-01-01";

    auto folder = item("folder");
    auto emptyFile = item("empty");
    emptyFile->m_size = 0;
    auto big = item("big");
    big->m_size = 1ULL << 40;
    auto small = item("small");
    small->m_size = 1;
    // The folder has no size, so it counts as 0 and sorts before small (1 byte) and big (1ULL <<
    // 40 bytes), and ties with the empty file.
    EXPECT_EQ(sortedNames({big, small, folder}, StorageItemUtil::compareBySize),
              (std::vector<std::string>{"folder", "small", "big"}));
    EXPECT_FALSE(StorageItemUtil::compareBySize(*folder, *emptyFile));
    EXPECT_FALSE(StorageItemUtil::compareBySize(*emptyFile, *folder)) << "no size counts as 0";

    // The names follow textLess: uppercase ASCII before lowercase, and "Éclair" after all the
    // ASCII names.
    EXPECT_EQ(sortedNames({item("a"), item("Zed"), item("Éclair"), item("B")}, StorageItemUtil::compareByName),
              (std::vector<std::string>{"B", "Zed", "a", "Éclair"}));
}

TEST(StorageItemUtilTest, TypeKeysComeFromTheMimeDatabaseAndTheFolderKind)
{
    // The language is global state, so it is saved and restored around the test. English is set so
    // the folder kind string can be predicted.
    const Language saved = SystemInfos::language();
    SystemInfos::setLanguage(Language::en);
    const auto folder = std::make_shared<Item>("docs", true);
    const auto png = item("x.png");
    const auto unknown = item("x.qqqunknown");
    EXPECT_EQ(StorageItemUtil::kindKey(*folder), StringManager::shared().string(Language::en, StringID::folder));
    EXPECT_EQ(StorageItemUtil::kindKey(*png), FileInfo::typeDescription("image/png"));
    EXPECT_FALSE(StorageItemUtil::kindKey(*png).empty());
    // An extension with no MIME type gives an empty kind key, so that item sorts first by type on
    // the next line.
    EXPECT_EQ(StorageItemUtil::kindKey(*unknown), "");
    EXPECT_EQ(sortedNames({png, unknown}, StorageItemUtil::compareByType)[0], "x.qqqunknown");
    SystemInfos::setLanguage(saved);
}

TEST(StorageItemUtilTest, PathTextAndLogLines)
{
    const auto root = std::make_shared<Item>("Account", true);
    const auto bucket = std::make_shared<Item>("bucket", true, root);
    const auto folder = std::make_shared<Item>("folder", true, bucket);
    const auto file = std::make_shared<Item>("a.txt", false, folder);
    // The root stands for the account, so its path is empty and paths start at its children: the
    // bucket gives "/bucket".
    EXPECT_EQ(StorageItemUtil::path(*root), "");
    EXPECT_EQ(StorageItemUtil::path(*bucket), "/bucket");
    EXPECT_EQ(StorageItemUtil::path(*folder), "/bucket/folder");
    EXPECT_EQ(StorageItemUtil::path(*file), "/bucket/folder/a.txt");

    // LogCapture collects only the lines written while it exists.
    testsupport::LogCapture log;
    const StorageError error(StorageError::Code::networkError, "boom");
    // Both request loggers return the operation text they were given.
    EXPECT_EQ(StorageItemUtil::logServiceRequest("vellumcrate-api", "login"), "login");
    EXPECT_EQ(StorageItemUtil::logItemRequest("AmazonS3", "delete file", *file), "delete file");
    StorageItemUtil::logItemRequest("AmazonS3", "enum children", *root);
    StorageItemUtil::logItemRequestFailure("AmazonS3", "delete file", error, *file);
    StorageItemUtil::logItemRequestFailure("AmazonS3", "delete file", std::nullopt, *file);
    StorageItemUtil::logServiceRequestFailure("vellumcrate-api", "login", error);
    StorageItemUtil::logServiceRequestFailure("vellumcrate-api", "login", std::nullopt);
    const auto lines = log.lines();
    // Seven calls write only five lines, because the two failure calls given std::nullopt write
    // nothing.
    ASSERT_EQ(lines.size(), 5u);
    // A failure line is the request line followed by " -> failed:" and the error description,
    // logged at level 'e' rather than 'i'.
    const std::string failed = " -> failed:" + error.description();
    EXPECT_EQ(lines[0].level, 'i');
    EXPECT_EQ(lines[0].text, "vellumcrate-api:login");
    EXPECT_EQ(lines[1].text, "AmazonS3:name-Account delete file /bucket/folder/a.txt");
    EXPECT_EQ(lines[2].text, "AmazonS3:name-Account enum children ") << "a root's path is empty";
    EXPECT_EQ(lines[3].level, 'e');
    EXPECT_EQ(lines[3].text, "AmazonS3:name-Account delete file /bucket/folder/a.txt" + failed);
    EXPECT_EQ(lines[4].level, 'e');
    EXPECT_EQ(lines[4].text, "vellumcrate-api:login" + failed);
}

}  // namespace
