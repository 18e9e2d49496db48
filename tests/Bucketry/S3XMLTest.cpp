/*
 * Checks the XML helpers and the S3 error model built on them. A shared parser loads each document
 * and fails the test if the text is not well-formed. The XPath tests read values out of S3
 * response documents and check the error thrown for a missing node. The error tests turn error
 * documents, platform failure codes and fixed kinds into S3Error values, then compare them field
 * by field, platform code included.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "Bucketry/S3Error.h"
#include "Bucketry/S3XML.h"
#include "platform/UrlSession.h"

namespace {

pugi::xml_document parse(const char* text)
{
    pugi::xml_document doc;
    // The document is returned even when loading failed, so a failed parse shows up as this
    // expectation plus the later mismatches.
    EXPECT_TRUE(doc.load_string(text)) << text;
    return doc;
}

TEST(S3XMLTest, EscapesEveryMarkupCharacter)
{
    EXPECT_EQ(S3XML::escape("a<b"), "a&lt;b");
    EXPECT_EQ(S3XML::escape("a&b"), "a&amp;b");
    EXPECT_EQ(S3XML::escape("\"'>"), "&quot;&apos;&gt;");
    // Escaping does not look for existing entities, so the ampersand of &lt; is escaped again.
    EXPECT_EQ(S3XML::escape("&lt;"), "&amp;lt;");
    EXPECT_EQ(S3XML::escape(""), "");
}

TEST(S3XMLTest, SingleNodeReadsNamespacedDocuments)
{
    // The root carries a default namespace, yet the unprefixed paths below still match it, and the
    // attribute is named with its xsi prefix as written.
    const auto doc = parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<AccessControlPolicy xmlns="http://s3.amazonaws.com/doc/2006-03-01/">
  <Owner><ID>owner-id</ID><DisplayName>me</DisplayName></Owner>
  <AccessControlList>
    <Grant><Grantee xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="CanonicalUser"><ID>first</ID></Grantee><Permission>FULL_CONTROL</Permission></Grant>
    <Grant><Grantee xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="Group"><URI>http://acs.amazonaws.com/groups/global/AllUsers</URI></Grantee><Permission>READ</Permission></Grant>
  </AccessControlList>
</AccessControlPolicy>)");
    EXPECT_EQ(S3XML::singleNodeString(doc, "/AccessControlPolicy/Owner/ID"), "owner-id");
    // Two matches: the first wins.
    EXPECT_EQ(S3XML::singleNodeString(doc, "//Grant/Permission"), "FULL_CONTROL");
    // Grant[2] picks the second Grant by position, counting from one.
    EXPECT_EQ(S3XML::singleNodeString(doc, "//Grant[2]/Grantee/@xsi:type"), "Group");
    // The string value of an element is all the text below it.
    EXPECT_EQ(S3XML::singleNodeString(doc, "/AccessControlPolicy/Owner"), "owner-idme");
}

TEST(S3XMLTest, MissingNodeThrowsItsError)
{
    const auto doc = parse("<Root><A>1</A></Root>");
    const pugi::xml_node root = doc.child("Root");
    // A relative path is evaluated from the node passed in, here Root, so B finds nothing. An
    // absolute path that runs past a leaf finds nothing too.
    for (const char* xpath : {"B", "/Root/A/C"}) {
        try {
            S3XML::singleNodeString(root, xpath);
            ADD_FAILURE() << xpath << " did not throw";
        } catch (const S3XML::Error& e) {
            EXPECT_EQ(e.domain(), "XML");
            EXPECT_EQ(e.code(), 0);
            // userInfo carries a message naming the path, together with the context node the
            // search started from.
            EXPECT_EQ(e.userInfo().error, std::string("invalid single node name(") + xpath + ")");
            EXPECT_EQ(e.userInfo().xml, root);
        }
    }
    // A path that fails to compile is not turned into S3XML::Error; pugixml's own exception comes
    // through instead.
    EXPECT_THROW(S3XML::singleNode(root, "(("), pugi::xpath_exception);
}

TEST(S3ErrorTest, ReadsErrorDocuments)
{
    struct Case {
        const char* name;
        const char* xml;
        S3Error expected;
    };
    // The root must be Error, and both Code and RequestId must be present, with an empty RequestId
    // element counting as present. Message and Resource default to empty. Any other shape gives
    // invalidXml, and the document's namespace makes no difference.
    const std::vector<Case> cases{
        {"all four",
         "<Error><Code>NoSuchKey</Code><Message>The key does not exist.</Message><Resource>/b/k</Resource>"
         "<RequestId>4442587FB7D0A2F9</RequestId></Error>",
         {"NoSuchKey", "The key does not exist.", "/b/k", "4442587FB7D0A2F9"}},
        {"no resource",
         "<?xml version=\"1.0\"?><Error xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Code>AccessDenied</Code>"
         "<Message>Access Denied</Message><RequestId>R1</RequestId></Error>",
         {"AccessDenied", "Access Denied", "", "R1"}},
        {"no message", "<Error><Code>X</Code><RequestId>R</RequestId></Error>", {"X", "", "", "R"}},
        {"empty request id", "<Error><Code>X</Code><RequestId/></Error>", {"X", "", "", ""}},
        {"no request id", "<Error><Code>AccessDenied</Code><Message>m</Message></Error>", S3Error::invalidXml()},
        {"no code", "<Error><Message>m</Message><RequestId>R</RequestId></Error>", S3Error::invalidXml()},
        {"not an error", "<ListBucketResult><Code>X</Code><RequestId>R</RequestId></ListBucketResult>",
         S3Error::invalidXml()},
    };
    for (const auto& c : cases) {
        const auto doc = parse(c.xml);
        EXPECT_EQ(S3Error::from(doc), c.expected) << c.name;
    }
    EXPECT_EQ(S3Error::invalidXml().code, "InvalidXml");
    EXPECT_EQ(S3Error::invalidXml().message, "Invalid XML.");
}

TEST(S3ErrorTest, FixedErrorsAndPlatformErrors)
{
    // Platform code -999 maps to Canceled whatever the platform message says, and the code is
    // kept. The canceled() factory has a different message and no platform code. isCanceled holds
    // for both.
    const S3Error cancelled = S3Error::from(-999, "cancelled");
    EXPECT_EQ(cancelled.code, "Canceled");
    EXPECT_EQ(cancelled.message, "Canceled");
    EXPECT_EQ(cancelled.platformCode, -999);
    EXPECT_TRUE(cancelled.isCanceled());
    EXPECT_TRUE(S3Error::canceled().isCanceled());
    EXPECT_EQ(S3Error::canceled().message, "Canceled.");

    // Any other platform code gives NetworkError carrying the platform's own message.
    const S3Error network = S3Error::from(7, "Could not connect to server");
    EXPECT_EQ(network.code, "NetworkError");
    EXPECT_EQ(network.message, "Could not connect to server");
    EXPECT_FALSE(network.isCanceled());
    // The platform's code tells transport failures apart; nothing else carries one.
    EXPECT_EQ(network.platformCode, 7);
    // The messages are the same but the platform codes differ, and the two compare unequal, so
    // equality covers platformCode.
    EXPECT_NE(S3Error::from(platform::URL_ERROR_TIMED_OUT, "timed out"),
              S3Error::from(platform::URL_ERROR_CANNOT_FIND_HOST, "timed out"));
    EXPECT_EQ(S3Error::canceled().platformCode, std::nullopt);
    EXPECT_EQ(S3Error("AccessDenied", "Access Denied").platformCode, std::nullopt);

    EXPECT_EQ(S3Error::notImplement(), S3Error("NotImplement", "Not Implementation."));
    EXPECT_EQ(S3Error::invalidResponse(), S3Error("InvalidResponse", "Invalid response."));
    EXPECT_EQ(S3Error::fileCreationError(), S3Error("FileCreationError", "File Creation Error."));

    // description is "S3 Error code:" plus the code, then " message:" plus the message, with
    // nothing added for an empty message.
    EXPECT_EQ(S3Error("AccessDenied", "").description(), "S3 Error code:AccessDenied message:");
    EXPECT_EQ(S3Error("X", "y z").description(), "S3 Error code:X message:y z");
}

TEST(S3ErrorTest, CodeRawValues)
{
    // Each listed code maps to its raw text and back again.
    for (const auto code : {S3Error::Code::InvalidAccessKeyId, S3Error::Code::SignatureDoesNotMatch,
                            S3Error::Code::AccessDenied, S3Error::Code::QuotaExceeded})
        EXPECT_EQ(S3Error::codeFromRawValue(S3Error::rawValue(code)), code);
    EXPECT_EQ(S3Error::rawValue(S3Error::Code::AccessDenied), "AccessDenied");
    // Raw values match case-sensitively, and an unknown or empty text gives no code.
    EXPECT_FALSE(S3Error::codeFromRawValue("accessdenied"));
    EXPECT_FALSE(S3Error::codeFromRawValue(""));
}

}  // namespace
