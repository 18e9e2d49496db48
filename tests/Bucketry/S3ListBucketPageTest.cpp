/*
 * Checks how one ListBucketResult page is parsed into entries, and the helpers that turn entries
 * into the contents of a folder. The local helpers build the XML: listing wraps inner elements in
 * a fixed document, contents makes one object element, and common makes one common-prefix element.
 * The tests cover entry order and the exact IsTruncated rule. They also cover XML escapes and the
 * checks on sizes and timestamps, separating faults that make the whole page invalid XML from
 * those that only drop a time. The rest covers naming entries relative to a prefix, and sorting
 * without case with duplicates removed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bucketry/S3ListBucketPage.h"

namespace {

using Entry = S3ListBucketPage::Entry;
using namespace std::chrono_literals;

std::string listing(const std::string& inner)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">)"
           "<Name>bucket</Name><Prefix>a/</Prefix><Marker>a/</Marker><MaxKeys>1000</MaxKeys>"
           "<Delimiter>/</Delimiter>"
        + inner + "</ListBucketResult>";
}

// The default timestamp is in the one form parseLastModified accepts: three digits of milliseconds
// and a Z zone.
std::string contents(const std::string& key, const std::string& size,
                     const std::string& modified = "2026-12-14T06:04:19.123Z")
{
    return "<Contents><Key>" + key + "</Key><LastModified>" + modified
        + "</LastModified><ETag>&quot;d41d8cd98f00b204e9800998ecf8427e&quot;</ETag><Size>" + size
        + "</Size><StorageClass>STANDARD</StorageClass></Contents>";
}

std::string common(const std::string& prefix)
{
    return "<CommonPrefixes><Prefix>" + prefix + "</Prefix></CommonPrefixes>";
}

// Builds an S3Date from milliseconds since the Unix epoch; the cases below use negative values for
// earlier instants.
S3Date at(std::int64_t millis)
{
    return S3Date(std::chrono::milliseconds(millis));
}

std::variant<S3ListBucketPage, S3Error> parse(const std::string& xml)
{
    return S3ListBucketPage::parse(s3Bytes(xml));
}

TEST(S3ListBucketPageTest, ReadsPrefixesBeforeKeysInDocumentOrder)
{
    // A server that writes keys before prefixes: prefixes still come first.
    const auto result = parse(listing("<IsTruncated>true</IsTruncated>" + contents("a/x.txt", "12")
                                      + contents("a/&lt;b&amp;c&gt; d", "+7", "2026-12-14T07:04:19.123+0100")
                                      + common("a/y/") + common("a/z/")));
    ASSERT_TRUE(std::holds_alternative<S3ListBucketPage>(result));
    const auto& page = std::get<S3ListBucketPage>(result);
    // Common prefixes carry neither a size nor a time.
    const std::vector<Entry> expected{
        {"a/y/", std::nullopt, std::nullopt},
        {"a/z/", std::nullopt, std::nullopt},
        {"a/x.txt", 12, at(1797228259123)},
        {"a/<b&c> d", 7, at(1797228259123)},
    };
    EXPECT_EQ(page.entries, expected);
    EXPECT_TRUE(page.isTruncated);
}

TEST(S3ListBucketPageTest, TruncatedOnlyForExactlyTrue)
{
    // Only the exact lowercase text true sets the flag. Other letter case, a leading space, an
    // empty element or no element at all give false, without an error.
    const std::vector<std::pair<std::string, bool>> cases{
        {"<IsTruncated>true</IsTruncated>", true},
        {"<IsTruncated>True</IsTruncated>", false},
        {"<IsTruncated>TRUE</IsTruncated>", false},
        {"<IsTruncated> true</IsTruncated>", false},
        {"<IsTruncated>false</IsTruncated>", false},
        {"<IsTruncated/>", false},
        {"", false},
    };
    for (const auto& [element, truncated] : cases) {
        const auto result = parse(listing(element));
        ASSERT_TRUE(std::holds_alternative<S3ListBucketPage>(result)) << element;
        EXPECT_EQ(std::get<S3ListBucketPage>(result).isTruncated, truncated) << element;
    }
}

TEST(S3ListBucketPageTest, KeepsKeysThatAreOnlyBlanksAndEmptyListings)
{
    // A key of three spaces is kept as it is, neither trimmed nor dropped, and IsTruncated may
    // follow the entries.
    const auto result = parse(listing(contents("   ", "0") + "<IsTruncated>false</IsTruncated>"));
    ASSERT_TRUE(std::holds_alternative<S3ListBucketPage>(result));
    ASSERT_EQ(std::get<S3ListBucketPage>(result).entries.size(), 1u);
    EXPECT_EQ(std::get<S3ListBucketPage>(result).entries[0].key, "   ");

    // A listing with no entries parses as a page with none, not as an error.
    const auto empty = parse(listing(""));
    ASSERT_TRUE(std::holds_alternative<S3ListBucketPage>(empty));
    EXPECT_TRUE(std::get<S3ListBucketPage>(empty).entries.empty());
}

TEST(S3ListBucketPageTest, MalformedPagesGiveInvalidXml)
{
    // Each case fails the whole page, and a bad entry after good ones is not skipped. The value
    // 18446744073709551616 is one more than the largest 64-bit value, while 18446744073709551615
    // below still parses as UINT64_MAX.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"not a document", "<ListBucketResult>"},
        {"another root", "<ListAllMyBucketsResult/>"},
        {"prefix missing", listing("<CommonPrefixes></CommonPrefixes>")},
        {"prefix empty", listing(common(""))},
        {"key missing", listing("<Contents><Size>1</Size><LastModified>x</LastModified></Contents>")},
        {"size missing", listing("<Contents><Key>k</Key><LastModified>x</LastModified></Contents>")},
        {"last modified missing", listing("<Contents><Key>k</Key><Size>1</Size></Contents>")},
        {"size with letters", listing(contents("k", "12a"))},
        {"size negative", listing(contents("k", "-1"))},
        {"size only a sign", listing(contents("k", "+"))},
        {"size empty", listing(contents("k", ""))},
        {"size past 64 bits", listing(contents("k", "18446744073709551616"))},
        {"good entries then a bad one", listing(contents("a", "1") + contents("b", "x"))},
    };
    for (const auto& [name, xml] : cases) {
        const auto result = parse(xml);
        ASSERT_TRUE(std::holds_alternative<S3Error>(result)) << name;
        EXPECT_EQ(std::get<S3Error>(result), S3Error::invalidXml()) << name;
    }
    const auto largest = parse(listing(contents("k", "18446744073709551615")));
    ASSERT_TRUE(std::holds_alternative<S3ListBucketPage>(largest));
    EXPECT_EQ(std::get<S3ListBucketPage>(largest).entries[0].size, UINT64_MAX);
}

TEST(S3ListBucketPageTest, LastModifiedReadsOnlyItsOneForm)
{
    // A time is accepted only with three digits of milliseconds and then Z, or an offset of four
    // digits with or without a colon. The offset is taken away, so 08:04:19.123 at +0200 is the
    // same instant as 06:04:19.123 Z. Impossible calendar days such as February 29 outside a leap
    // year are rejected. So are impossible hours or minutes, missing milliseconds or zone, a space
    // instead of T, a two-digit or out-of-range offset, trailing text and other formats.
    const std::vector<std::pair<std::string, std::optional<S3Date>>> cases{
        {"2026-12-14T06:04:19.123Z", at(1797228259123)},
        {"2026-12-14T06:04:19.000+0000", at(1797228259000)},
        {"2026-12-14T08:04:19.123+0200", at(1797228259123)},
        {"1970-01-01T00:00:00.000Z", at(0)},
        {"2024-02-29T23:59:59.999-01:30", at(1709256599999)},
        {"1969-12-31T23:59:59.000Z", at(-1000)},
        {"2026-02-29T00:00:00.000Z", std::nullopt},
        {"2026-13-01T00:00:00.000Z", std::nullopt},
        {"2026-12-14T24:00:00.000Z", std::nullopt},
        {"2026-12-14T06:60:00.000Z", std::nullopt},
        {"2026-12-14 06:04:19.123Z", std::nullopt},
        {"2026-12-14T06:04:19.12xZ", std::nullopt},
        {"2026-12-14T06:04:19.123+02", std::nullopt},
        {"2026-12-14T06:04:19.123+2400", std::nullopt},
        {"2026-12-14T06:04:19Z", std::nullopt},
        {"2026-12-14T06:04:19.123", std::nullopt},
        {"2026-12-14T06:04:19.123Z trailing", std::nullopt},
        {"Mon, 14 Dec 2026 06:04:19 GMT", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(S3ListBucketPage::parseLastModified(text), expected) << text;

    // An unreadable time is kept as no time, not as an error.
    const auto result = parse(listing(contents("k", "3", "yesterday")));
    ASSERT_TRUE(std::holds_alternative<S3ListBucketPage>(result));
    // The entry keeps its key and its size, and its time becomes none.
    EXPECT_EQ(std::get<S3ListBucketPage>(result).entries[0], (Entry{"k", 3, std::nullopt}));
}

TEST(S3ListBucketPageTest, FolderEntriesAreNamedInsideTheirFolder)
{
    struct Case {
        const char* name;
        Entry entry;
        std::string prefix;
        S3File expected;
    };
    // folderEntry strips the prefix from a key below it. A name ending in / becomes a directory
    // without the slash and without size or time. A key that does not start with the prefix in the
    // exact same letter case keeps its full name.
    const std::vector<Case> cases{
        {"file below prefix", {"a/x.txt", 5, at(1000)}, "a/", S3File(false, "x.txt", 5, at(1000))},
        {"common prefix", {"a/y/", std::nullopt, std::nullopt}, "a/", S3File(true, "y")},
        {"key ending in slash drops size and time", {"a/y/", 0, at(1000)}, "a/", S3File(true, "y")},
        {"top level keeps the full key", {"top.txt", 1, at(5)}, "", S3File(false, "top.txt", 1, at(5))},
        {"top level folder", {"photos/", std::nullopt, std::nullopt}, "", S3File(true, "photos")},
        {"letter case counts", {"A/x", 1, at(5)}, "a/", S3File(false, "A/x", 1, at(5))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S3ListBucketPage::folderEntry(c.entry, c.prefix), c.expected) << c.name;
}

TEST(S3ListBucketPageTest, UniqueSortedKeepsFirstAndIgnoresLetterCase)
{
    // The input has duplicate names (n as a directory and as a file, z twice), mixed letter case,
    // and a name outside ASCII.
    std::vector<S3File> files{
        S3File(true, "n"),
        S3File(false, "n", 1, at(1)),
        S3File(false, "b", 2, at(2)),
        S3File(false, "A", 3, at(3)),
        S3File(true, "z"),
        S3File(false, "a2", 4, at(4)),
        S3File(true, "z"),
        S3File(false, "É", 5, at(5)),
        S3File(false, "f", 6, at(6)),
    };
    // uniqueSorted sorts in place without regard to letter case and keeps only the first of each
    // name, so the directory n wins over the later file n. É comes last, after z, rather than next
    // to e.
    S3ListBucketPage::uniqueSorted(files);
    const std::vector<S3File> expected{
        S3File(false, "A", 3, at(3)),
        S3File(false, "a2", 4, at(4)),
        S3File(false, "b", 2, at(2)),
        S3File(false, "f", 6, at(6)),
        S3File(true, "n"),
        S3File(true, "z"),
        S3File(false, "É", 5, at(5)),
    };
    EXPECT_EQ(files, expected);
}

}  // namespace
