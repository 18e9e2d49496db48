/*
 * Checks the two helpers of S3DeleteMultipleRequest that need no server: makeBody, which builds
 * the XML body of a multi-object delete from a list of keys, and parse, which turns a loaded
 * pugixml report into a DeleteResult or nothing. The body test pins the exact bytes and then reads
 * a body back through pugixml. The parse test runs a table of reports through one loop, each row
 * naming its expected result.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "Bucketry/S3DeleteMultipleRequest.h"

namespace {

using DeleteResult = S3DeleteMultipleRequest::DeleteResult;

TEST(S3DeleteMultipleRequestTest, BodyListsKeysInOrderEscapedOnce)
{
    // The third key already holds a literal "&amp;", so the expected "&amp;amp;" shows each
    // ampersand is escaped exactly once. The key "docs/" passes unchanged, and both quote kinds
    // become entities.
    EXPECT_EQ(S3DeleteMultipleRequest::makeBody({"docs/", "docs/a&b<c>.txt", "docs/\"q\" 'a' &amp;"}),
              R"(<?xml version="1.0" encoding="UTF-8"?><Delete>)"
              "<Object><Key>docs/</Key></Object>"
              "<Object><Key>docs/a&amp;b&lt;c&gt;.txt</Key></Object>"
              "<Object><Key>docs/&quot;q&quot; &apos;a&apos; &amp;amp;</Key></Object>"
              "</Delete>");

    // The body reads back to the very keys.
    const std::vector<std::string> keys{"x&y", "<z>", "日本語/ファイル"};
    // A fixed string cannot show that arbitrary keys survive, so non-ASCII keys are read back by a
    // real XML parser and must come out as the same byte strings in the same order.
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(S3DeleteMultipleRequest::makeBody(keys).c_str()));
    std::vector<std::string> read;
    for (const auto& key : document.select_nodes("/Delete/Object/Key"))
        read.push_back(key.node().text().get());
    EXPECT_EQ(read, keys);
}

TEST(S3DeleteMultipleRequestTest, ParsesReports)
{
    struct Case {
        const char* name;
        const char* xml;
        // std::nullopt marks a report that parse must reject.
        std::optional<DeleteResult> expected;
    };
    // Deleted keys and errors each keep document order even when interleaved, and the default
    // namespace does not stop matching. An empty Message is kept as "", while a missing Message or
    // Code, a Deleted without Key, or a root other than DeleteResult all give nullopt.
    const std::vector<Case> cases{
        {"deleted and failed, namespaced",
         R"(<?xml version="1.0" encoding="UTF-8"?>
<DeleteResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">
  <Deleted><Key>a</Key></Deleted>
  <Error><Key>b</Key><Code>AccessDenied</Code><Message>Access Denied</Message></Error>
  <Deleted><Key>c</Key><VersionId>v</VersionId></Deleted>
  <Error><Key>d</Key><Code>InternalError</Code><Message>Try again</Message></Error>
</DeleteResult>)",
         DeleteResult{{"a", "c"}, {{"b", "AccessDenied", "Access Denied"}, {"d", "InternalError", "Try again"}}}},
        {"nothing listed", "<DeleteResult/>", DeleteResult{}},
        {"empty message", "<DeleteResult><Error><Key>k</Key><Code>C</Code><Message/></Error></DeleteResult>",
         DeleteResult{{}, {{"k", "C", ""}}}},
        {"no report element", "<Error><Code>MalformedXML</Code></Error>", std::nullopt},
        {"error without message", "<DeleteResult><Error><Key>k</Key><Code>C</Code></Error></DeleteResult>",
         std::nullopt},
        {"error without code", "<DeleteResult><Error><Key>k</Key><Message>m</Message></Error></DeleteResult>",
         std::nullopt},
        {"deleted without key", "<DeleteResult><Deleted><VersionId>v</VersionId></Deleted></DeleteResult>",
         std::nullopt},
    };
    for (const auto& c : cases) {
        pugi::xml_document document;
        // A fixture that fails to load ends the test, and c.name tags every failure with its row.
        ASSERT_TRUE(document.load_string(c.xml)) << c.name;
        EXPECT_EQ(S3DeleteMultipleRequest::parse(document), c.expected) << c.name;
    }
}

}  // namespace
