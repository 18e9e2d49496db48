/*
 * Checks the S3 helpers against fixed tables: percent-encoding of path and query text, HTTP date
 * parsing, URL parsing and writing back, and the debug logger's output. Each table test loops over
 * its cases and tags any failure with the case's name or text. The wire test builds a URL from raw
 * fields and encodes it. It then parses the encoded text again and undoes the encoding with a
 * local decoder, to check that the server would see the original key and prefix.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bucketry/S3Logger.h"
#include "Bucketry/S3URL.h"
#include "Bucketry/S3Util.h"

namespace {

// One uriEncode case. encodedSlash asks for '/' to be written as %2F instead of being kept as a
// path separator.
struct EncodeCase {
    const char* name;
    std::string input;
    bool encodedSlash;
    std::string expected;
};

TEST(S3UtilTest, UriEncodeTable)
{
    // Letters, digits and _-~. pass through unchanged. Space, + and %, control characters, and
    // each byte of a multi-byte UTF-8 character or of an invalid or cut-off sequence become %XX
    // with upper-case hex. A combining mark is encoded on its own and never merges with the letter
    // or slash before it.
    const std::vector<EncodeCase> cases{
        {"empty", "", false, ""},
        {"space", "a b", false, "a%20b"},
        {"unreserved kept", "Az09_-~.", false, "Az09_-~."},
        {"plus and percent", "+%", false, "%2B%25"},
        {"slash kept", "/bucket/a b/c", false, "/bucket/a%20b/c"},
        {"slash encoded", "a/b c", true, "a%2Fb%20c"},
        {"tab", "\t", false, "%09"},
        {"nfc e acute", "\u00E9", false, "%C3%A9"},
        {"nfd e acute keeps its base letter", "e\u0301", false, "e%CC%81"},
        {"nfd between ascii", "xe\u0301y", false, "xe%CC%81y"},
        {"slash before a combining mark stays", "a/\u0301b", false, "a/%CC%81b"},
        {"encoded slash before a combining mark", "/\u0301", true, "%2F%CC%81"},
        {"full-width letter", "\uFF21", false, "%EF%BC%A1"},
        {"arabic-indic digit", "\u0661", false, "%D9%A1"},
        {"japanese", "東京/a", false, "%E6%9D%B1%E4%BA%AC/a"},
        {"crlf", "\r\n", false, "%0D%0A"},
        {"invalid utf-8 is encoded byte by byte", "a\xFF\xC3", false, "a%FF%C3"},
        {"truncated sequence before a letter", "\xE2\x82" "b\u00E9", false, "%E2%82b%C3%A9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S3Util::uriEncode(c.input, c.encodedSlash), c.expected) << c.name;
}

TEST(S3UtilTest, ParsesHttpDates)
{
    // The full form with weekday, day, month, year, time and GMT parses, and the result is
    // compared as whole seconds since the Unix epoch.
    const auto date = S3Util::parseHttpDate("Fri, 24 May 2013 00:00:00 GMT");
    ASSERT_TRUE(date);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count(), 1369353600);

    const auto later = S3Util::parseHttpDate("Wed, 21 Oct 2015 07:28:00 GMT");
    ASSERT_TRUE(later);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(later->time_since_epoch()).count(), 1445412480);

    // An empty text, an ISO 8601 form, a date with no time, and text after GMT each give an empty
    // result.
    for (const char* bad : {"", "2013-05-24T00:00:00Z", "Fri, 24 May 2013", "Fri, 24 May 2013 00:00:00 GMT trailing"})
        EXPECT_FALSE(S3Util::parseHttpDate(bad)) << bad;
}

TEST(S3URLTest, ParsesAndWritesBack)
{
    // Expected fields of one parse. The port stays empty when the text has no port or a
    // non-numeric one.
    struct Case {
        const char* text;
        std::string scheme, host;
        std::optional<int> port;
        std::string path;
        std::vector<S3URL::QueryItem> query;
    };
    // Query items keep their order. A bare name such as uploads sets noEqual, while name= gives an
    // empty value with noEqual false. Only the first = splits name from value, and the empty item
    // between && is kept.
    const std::vector<Case> cases{
        {"https://s3.amazonaws.com/", "https", "s3.amazonaws.com", std::nullopt, "/", {}},
        {"http://127.0.0.1:9000/bucket/key?uploads&partNumber=1", "http", "127.0.0.1", 9000, "/bucket/key",
         {{"uploads", "", true}, {"partNumber", "1", false}}},
        {"http://host:abc/b", "http", "host", std::nullopt, "/b", {}},
        {"http://host:/b", "http", "host", std::nullopt, "/b", {}},
        {"https://h/b?location=", "https", "h", std::nullopt, "/b", {{"location", "", false}}},
        {"https://h/b?a=1=2&&c", "https", "h", std::nullopt, "/b",
         {{"a", "1=2", false}, {"", "", true}, {"c", "", true}}},
    };
    for (const auto& c : cases) {
        const S3URL url(c.text);
        // absoluteString holds the text as given, whatever the parse found.
        EXPECT_EQ(url.absoluteString, c.text);
        EXPECT_EQ(url.scheme, c.scheme) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.path, c.path) << c.text;
        EXPECT_EQ(url.queryItems, c.query) << c.text;
        // A non-numeric port is not written back.
        const bool portDropped = std::string(c.text).find("host:") != std::string::npos;
        if (!portDropped) {
            EXPECT_EQ(url.rebuildAbsoluteString(), c.text);
        }
    }
}

// What a server does to a path or query text it receives.
std::string percentDecode(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the percent sign, and a shorter tail is copied as it stands.
        // The i += 2 plus the loop step skips both hex digits.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST(S3URLTest, EncodesPathAndQueryOnTheWire)
{
    // A key with the characters that would split a URL text, set as fields.
    const std::string key = "/bucket/a?b&c=d#e f";
    // Path and query are given as decoded fields, so the ? & = # and space in the key are data,
    // not separators.
    const S3URL url = S3URL::fromParts("http", "127.0.0.1", 8000, key,
                                       {{"prefix", "dir/sub dir/", false}, {"delete", "", true}});
    // encodedAbsoluteString encodes the path with its slashes kept and query values with slashes
    // encoded. rebuildAbsoluteString joins the raw fields unencoded.
    EXPECT_EQ(url.encodedAbsoluteString(),
              "http://127.0.0.1:8000/bucket/a%3Fb%26c%3Dd%23e%20f?prefix=dir%2Fsub%20dir%2F&delete");
    EXPECT_EQ(url.rebuildAbsoluteString(), "http://127.0.0.1:8000/bucket/a?b&c=d#e f?prefix=dir/sub dir/&delete");

    // Parsing the encoded text gives the same fields, still encoded.
    const S3URL wire(url.encodedAbsoluteString());
    // Parsing does not decode, so the fields hold the %XX text.
    EXPECT_EQ(wire.path, "/bucket/a%3Fb%26c%3Dd%23e%20f");
    ASSERT_EQ(wire.queryItems.size(), 2u);
    EXPECT_EQ(wire.queryItems[0].value, "dir%2Fsub%20dir%2F");
    EXPECT_TRUE(wire.queryItems[1].noEqual);
    // The server reads back exactly the key and the prefix.
    EXPECT_EQ(percentDecode(wire.path), key);
    EXPECT_EQ(percentDecode(wire.queryItems[0].value), "dir/sub dir/");
}

TEST(S3LoggerTest, PrintsOneDebugLine)
{
    ::testing::internal::CaptureStdout();
    S3Logger::debug("");
    S3Logger::debug("MPUpload: part 1");
    // Each call writes one line: the [debug] tag, the message and a newline. An empty message
    // still gives the tag line.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[debug]\n[debug]MPUpload: part 1\n");
}

}  // namespace
