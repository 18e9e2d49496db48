/*
 * Tests StringTable's parser for the .strings format, which is quoted key = quoted value; entries
 * with block and line comments, backslash escapes and an optional byte order mark. parse returns
 * an empty table on malformed text and reports a message naming a line through its error argument.
 * find looks up one key in a parsed table.
 */
#include <gtest/gtest.h>

#include "lib/StringTable.h"

namespace {

struct ParseCase {
    const char* name;
    const char* text;
    const char* key;
    const char* expected;  // nullptr: the table has no such key
};

TEST(StringTable, ReadsEntriesCommentsAndEscapes)
{
    const ParseCase cases[] = {
        {"plain", R"("a" = "b";)", "a", "b"},
        {"spaces and lines", "\n  \"a\"\t=\n\"b c\" ;\n", "a", "b c"},
        {"block comment", "/* note \"x\" = \"y\"; */ \"a\" = \"b\";", "a", "b"},
        {"commented entry is skipped", "/* \"x\" = \"y\"; */ \"a\" = \"b\";", "x", nullptr},
        {"line comment", "// note\n\"a\" = \"b\"; // after", "a", "b"},
        {"escaped quote and backslash", R"("a" = "say \"hi\" \\ ok";)", "a", "say \"hi\" \\ ok"},
        {"newline and tab", R"("a" = "x\ny\tz";)", "a", "x\ny\tz"},
        {"unicode escape", R"("a" = "\u00e9\U3042";)", "a", "\xC3\xA9\xE3\x81\x82"},
        {"surrogate pair", R"("a" = "\UD83D\UDE00";)", "a", "\xF0\x9F\x98\x80"},
        {"utf-8 as is", "\"a\" = \"\xE6\x97\xA5\xE6\x9C\xAC\";", "a", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"byte order mark", "\xEF\xBB\xBF\"a\" = \"b\";", "a", "b"},
        {"later entry wins", R"("a" = "1"; "a" = "2";)", "a", "2"},
        {"empty value", R"("a" = "";)", "a", ""},
        {"at signs untouched", R"("a" = "@TARGET @target";)", "a", "@TARGET @target"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // error is filled only on failure, and here it is shown only if parsing unexpectedly
        // fails.
        const auto table = StringTable::parse(c.text, &error);
        ASSERT_TRUE(table) << error;
        const auto value = table->find(c.key);
        if (c.expected) {
            ASSERT_TRUE(value);
            EXPECT_EQ(*value, c.expected);
        } else {
            EXPECT_FALSE(value);
        }
    }
}

TEST(StringTable, RejectsMalformedText)
{
    // Each case breaks one rule: a missing terminator or separator, text or a comment left open, a
    // non-hex or lone-surrogate escape, or a key without quotes.
    const std::pair<const char*, const char*> cases[] = {
        {"missing semicolon", R"("a" = "b")"},
        {"missing equals", R"("a" "b";)"},
        {"unterminated text", R"("a" = "b;)"},
        {"unterminated comment", R"("a" = "b"; /* open)"},
        {"bad escape", R"("a" = "\uZZZZ";)"},
        {"lone low surrogate", R"("a" = "\uDC00";)"},
        {"unquoted key", R"(a = "b";)"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(StringTable::parse(text, &error));
        // Every parse error must name a line so that a broken table file can be traced.
        EXPECT_NE(error.find("line"), std::string::npos) << error;
    }
    // A missing file gives an empty table, the same as a malformed one.
    EXPECT_FALSE(StringTable::load("/nonexistent/Localize.strings"));
}

}  // namespace
