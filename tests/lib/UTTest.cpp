/*
 * Tests UT, which turns text and a 16-bit salt into lower-case hex and back. decode returns the
 * text and reports through its out-parameter a salt equal to the starting salt plus every UTF-8
 * byte, wrapped to 16 bits. Encoded length grows in 64-digit steps, and the output for a fixed
 * input and salt never changes. Malformed input decodes to nothing and leaves the salt untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "lib/UT.h"

namespace {

// Example: salt 0xffff with "abc" adds 97+98+99, so 65535+294 = 65829, and 65829 % 65536 = 293.
std::uint16_t expectedSalt(const std::string& text, std::optional<std::uint16_t> salt)
{
    unsigned sum = salt.value_or(UT::DEFAULT_SALT);
    for (const char c : text)
        sum += static_cast<unsigned char>(c);
    return static_cast<std::uint16_t>(sum % 65536);
}

// Rounds the bytes plus 8 up to a multiple of 32 and gives 64 hex digits for each: 27 bytes gives
// (6+27+2+31)/32 = 2, so 128 digits; 24 bytes still fits in 64 and 25 needs 128.
std::size_t expectedLength(std::size_t utf8Bytes)
{
    return (6 + utf8Bytes + 2 + 31) / 32 * 64;
}

TEST(UTTest, RoundTripsWithItsSalt)
{
    struct Row {
        const char* name;
        std::string text;
        std::optional<std::uint16_t> salt;
        std::size_t encodedLength;
    };
    const std::string japanese = "日本語のパスワード";  // 9 characters, 27 UTF-8 bytes
    // Rows sit on the step edges, 24/25 and 56/57 bytes, where the encoded length jumps by 64.
    const std::vector<Row> rows = {
        {"empty", "", std::nullopt, 64},
        {"24 bytes", std::string(24, 'a'), std::nullopt, 64},
        {"25 bytes", std::string(25, 'a'), std::nullopt, 128},
        {"japanese", japanese, std::nullopt, expectedLength(27)},
        {"japanese, salted", japanese, 1234, expectedLength(27)},
        {"salt wraps", "abc", 0xffff, 64},
        {"zero salt", "p@ss word", 0, 64},
        {"56 bytes", std::string(56, 'x'), 7, 128},
        {"57 bytes", std::string(57, 'x'), 7, 192},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string encoded = UT::encode(row.text, row.salt);
        EXPECT_EQ(encoded.size(), row.encodedLength);
        EXPECT_TRUE(std::all_of(encoded.begin(), encoded.end(),
                                [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
        // Cleared first so that the check below proves decode actually wrote the salt.
        std::uint16_t salt = 0;
        EXPECT_EQ(UT::decode(encoded, salt), row.text);
        EXPECT_EQ(salt, expectedSalt(row.text, row.salt));
    }
}

TEST(UTTest, SameInputSameOutput)
{
    EXPECT_EQ(UT::encode("secret"), UT::encode("secret"));
    EXPECT_EQ(UT::encode("secret"), UT::encode("secret", UT::DEFAULT_SALT));
    const auto first = UT::encode("secret", 1);
    const auto second = UT::encode("secret", 2);
    EXPECT_NE(first, second);
    std::uint16_t salt = 0;
    EXPECT_EQ(UT::decode(first, salt), "secret");
    EXPECT_EQ(UT::decode(second, salt), "secret");
}

// Stored credentials depend on the table and the generator: this must never change.
TEST(UTTest, StoredFormatIsFixed)
{
    EXPECT_EQ(UT::encode("secret"), "772ebfda750eba5ea0184c127d962b1c1127e6ba5c9f14b4ebe480bd4629f1d4");
    // The digit table must be a permutation of all 16 values, and digitIndex must undo it position
    // by position.
    std::set<int> values(UT::digitTable.begin(), UT::digitTable.end());
    EXPECT_EQ(values.size(), 16u);
    const char digits[] = "0123456789abcdef";
    for (int position = 0; position < 16; ++position)
        EXPECT_EQ(UT::digitIndex(digits[UT::digitTable[position]]), position);
}

TEST(UTTest, MalformedTextsDecodeToNothing)
{
    const std::string good = UT::encode("password");
    const auto letter = good.find_first_of("abcdef");
    ASSERT_NE(letter, std::string::npos);
    std::string upper = good;
    // A single upper-case digit is enough to fail, because only lower-case hex is accepted.
    upper[letter] = static_cast<char>(upper[letter] - 'a' + 'A');
    std::string nonHex = good;
    nonHex[good.size() / 2] = 'g';

    struct Row {
        const char* name;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"empty", ""},
        {"four digits", "0123"},
        {"23 digits", good.substr(0, 23)},
        {"upper-case digit", upper},
        {"non-hex character", nonHex},
        {"blank inside", good.substr(0, 30) + " " + good.substr(31)},
    };
    for (const auto& row : rows) {
        // Starts at a non-zero value so that the check below proves a failed decode leaves the
        // salt alone.
        std::uint16_t salt = 4321;
        EXPECT_EQ(UT::decode(row.text, salt), std::nullopt) << row.name;
        EXPECT_EQ(salt, 4321) << row.name;
    }
}

TEST(UTTest, OddAndForeignInputs)
{
    std::uint16_t salt = 0;
    // An odd last digit is ignored.
    EXPECT_EQ(UT::decode(UT::encode("password") + "7", salt), "password");
    // 24 digits is the shortest text decode accepts; what comes out is its own business.
    EXPECT_TRUE(UT::decode(std::string(24, '0'), salt).has_value());
    // Bytes that are not UTF-8 come back as the empty text, present.
    EXPECT_EQ(UT::decode(UT::encode("\xff\xfe"), salt), "");
    // The length field keeps five digits: 100,005 bytes come back as their first 5.
    const std::string huge(100005, 'q');
    // The encoded length still follows the full 100,005 bytes; only the decoded text is cut short.
    const std::string encoded = UT::encode(huge);
    EXPECT_EQ(encoded.size(), expectedLength(huge.size()));
    EXPECT_EQ(UT::decode(encoded, salt), "qqqqq");
}

}  // namespace
