/*
 * Checks how S3ACL parses and writes access control policies, with no server involved. The helpers
 * build policy documents from an owner fragment and grant fragments, and parse runs S3ACL::parse
 * on their bytes. join builds the expected xmlBody text line by line. The tests cover reading each
 * grantee kind in order, the exact text xmlBody writes, escaping, missing display names, empty
 * lists, rejection of malformed documents as invalidXml, and exact matching of raw values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Bucketry/S3ACL.h"

namespace {

// Group URIs are matched character for character, so a near variant of this text fails to parse.
constexpr const char* ALL_USERS = "http://acs.amazonaws.com/groups/global/AllUsers";

// An answer as Amazon S3 sends it: default namespace, xsi declared on each grantee.
std::string policy(const std::string& owner, const std::string& grants)
{
    // The owner text is spliced in ahead of the list, so passing "" for it gives a policy with no
    // Owner element at all.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<AccessControlPolicy xmlns="http://s3.amazonaws.com/doc/2006-03-01/">)"
        + owner + "<AccessControlList>" + grants + "</AccessControlList></AccessControlPolicy>";
}

const std::string OWNER = "<Owner><ID>75aa57f09aa0c8caeab4f8c24e99d10f8e7faeebf76c078efc7c6caea54ba06a</ID>"
                          "<DisplayName>mtd@amazon.com</DisplayName></Owner>";

// type becomes the xsi:type attribute and identity the grantee's inner elements. For example,
// grant("Group", "<URI>…</URI>", "READ") gives one Grant element holding that URI and Permission
// READ.
std::string grant(const std::string& type, const std::string& identity, const std::string& permission)
{
    return R"(<Grant><Grantee xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type=")" + type + "\">"
        + identity + "</Grantee><Permission>" + permission + "</Permission></Grant>";
}

std::string allUsersRead() { return grant("Group", std::string("<URI>") + ALL_USERS + "</URI>", "READ"); }

// S3ACL::parse takes bytes, so the text is turned into bytes first.
S3ACL::ParseResult parse(const std::string& text) { return S3ACL::parse(s3Bytes(text)); }

// Puts "\n" between lines and none after the last, so {"a", "b"} gives "a\nb". An expected body
// therefore has one newline fewer than it has lines.
std::string join(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    return text;
}

TEST(S3ACLTest, ReadsEveryGranteeKindInDocumentOrder)
{
    const auto result = parse(policy(
        OWNER,
        grant("CanonicalUser", "<ID>user-id</ID><DisplayName>someone</DisplayName>", "FULL_CONTROL")
            + grant("AmazonCustomerByEmail", "<EmailAddress>a@example.com</EmailAddress>", "WRITE_ACP")
            + allUsersRead()
            + grant("Group", "<URI>http://acs.amazonaws.com/groups/s3/LogDelivery</URI>", "WRITE")));
    ASSERT_FALSE(result.error) << result.error->description();
    ASSERT_TRUE(result.acl);
    const S3ACL& acl = *result.acl;
    EXPECT_EQ(acl.owner().id(), "75aa57f09aa0c8caeab4f8c24e99d10f8e7faeebf76c078efc7c6caea54ba06a");
    EXPECT_EQ(acl.owner().displayName(), "mtd@amazon.com");
    // One grant per Grant element, kept in document order.
    ASSERT_EQ(acl.grants().size(), 4u);

    const auto* user = acl.grants()[0].grantee().asUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id(), "user-id");
    EXPECT_EQ(user->displayName(), "someone");
    EXPECT_EQ(acl.grants()[0].permission(), S3ACL::Permission::fullControl);
    // Each as… accessor answers only for its own kind, so a user grantee gives null from asGroup.
    EXPECT_FALSE(acl.grants()[0].grantee().asGroup());

    const auto* email = acl.grants()[1].grantee().asEMail();
    ASSERT_TRUE(email);
    EXPECT_EQ(email->email(), "a@example.com");
    EXPECT_EQ(acl.grants()[1].permission(), S3ACL::Permission::writeACP);

    ASSERT_EQ(acl.grants()[2].grantee().type(), S3ACL::GranteeType::group);
    EXPECT_EQ(acl.grants()[2].grantee().asGroup()->group(), S3ACL::GranteeGroupType::allUsers);
    EXPECT_EQ(acl.grants()[2].permission(), S3ACL::Permission::read);
    EXPECT_EQ(acl.grants()[3].grantee().asGroup()->group(), S3ACL::GranteeGroupType::logDelivery);

    // debugDescription writes a group grantee's type as "uri" and puts each grant on its own line,
    // starting with a space. Only the last grant has no newline after it.
    EXPECT_EQ(acl.debugDescription(),
              "S3ACL owner(id:75aa57f09aa0c8caeab4f8c24e99d10f8e7faeebf76c078efc7c6caea54ba06a, dn:mtd@amazon.com)\n"
              " grant(grantee(type:user, id:user-id, dn:someone), p:FULL_CONTROL)\n"
              " grant(grantee(type:email, email:a@example.com), p:WRITE_ACP)\n"
              " grant(grantee(type:uri, group:http://acs.amazonaws.com/groups/global/AllUsers), p:READ)\n"
              " grant(grantee(type:uri, group:http://acs.amazonaws.com/groups/s3/LogDelivery), p:WRITE)");
}

TEST(S3ACLTest, AllUsersReadIsWrittenBackExactly)
{
    const auto result = parse(policy(OWNER, allUsersRead()));
    ASSERT_TRUE(result.acl);
    // xmlBody drops the XML declaration and the default namespace the input carried. It indents
    // one space per level, but Grant sits at the same depth as AccessControlList.
    EXPECT_EQ(result.acl->xmlBody(),
              join({
                  "<AccessControlPolicy>",
                  " <Owner>",
                  "  <ID>75aa57f09aa0c8caeab4f8c24e99d10f8e7faeebf76c078efc7c6caea54ba06a</ID>",
                  "  <DisplayName>mtd@amazon.com</DisplayName>",
                  " </Owner>",
                  " <AccessControlList>",
                  " <Grant>",
                  R"(  <Grantee xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="Group">)",
                  "   <URI>http://acs.amazonaws.com/groups/global/AllUsers</URI>",
                  "  </Grantee>",
                  "  <Permission>READ</Permission>",
                  " </Grant>",
                  " </AccessControlList>",
                  "</AccessControlPolicy>",
              }));
}

TEST(S3ACLTest, WritesUserAndEmailGranteesEscapedOnce)
{
    // An owner can only come from a list that was read.
    const auto read = parse(policy("<Owner><ID>o&amp;1</ID><DisplayName>Tom &amp; Jerry</DisplayName></Owner>", ""));
    ASSERT_TRUE(read.acl);
    // The owner comes from a parsed list; the two grants are built in code with characters that
    // need escaping.
    const S3ACL acl(read.acl->owner(),
                    {S3ACL::Grant(std::make_shared<S3ACL::GranteeUser>("id<1>", "Ann \"A\""), S3ACL::Permission::readACP),
                     S3ACL::Grant(std::make_shared<S3ACL::GranteeEMail>("o'neil@example.com"), S3ACL::Permission::write)});
    // Each special character is escaped exactly once: <, >, " and ' become &lt;, &gt;, &quot; and
    // &apos;. The owner's "&" comes out as &amp;, not &amp;amp;. A user grantee's ID and
    // DisplayName share one line, separated by a space.
    EXPECT_EQ(acl.xmlBody(),
              join({
                  "<AccessControlPolicy>",
                  " <Owner>",
                  "  <ID>o&amp;1</ID>",
                  "  <DisplayName>Tom &amp; Jerry</DisplayName>",
                  " </Owner>",
                  " <AccessControlList>",
                  " <Grant>",
                  R"(  <Grantee xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="CanonicalUser">)",
                  "   <ID>id&lt;1&gt;</ID> <DisplayName>Ann &quot;A&quot;</DisplayName>",
                  "  </Grantee>",
                  "  <Permission>READ_ACP</Permission>",
                  " </Grant>",
                  " <Grant>",
                  R"(  <Grantee xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="AmazonCustomerByEmail">)",
                  "   <EmailAddress>o&apos;neil@example.com</EmailAddress>",
                  "  </Grantee>",
                  "  <Permission>WRITE</Permission>",
                  " </Grant>",
                  " </AccessControlList>",
                  "</AccessControlPolicy>",
              }));

    // What was written reads back as the same list.
    const auto again = S3ACL::parse(s3Bytes(acl.xmlBody()));
    ASSERT_TRUE(again.acl);
    // The round trip is judged by debugDescription, which covers the owner, the grantee kinds and
    // values, and the permissions.
    EXPECT_EQ(again.acl->debugDescription(), acl.debugDescription());
}

TEST(S3ACLTest, MissingDisplayNamesReadAsEmptyAndAreNotWritten)
{
    // A missing DisplayName reads as "" for both the owner and the grantee. An empty name is then
    // left out of the body rather than written as an empty element.
    const auto result = parse(policy("<Owner><ID>owner-id</ID></Owner>",
                                     grant("CanonicalUser", "<ID>owner-id</ID>", "FULL_CONTROL")));
    ASSERT_FALSE(result.error) << result.error->description();
    EXPECT_EQ(result.acl->owner().id(), "owner-id");
    EXPECT_EQ(result.acl->owner().displayName(), "");
    EXPECT_EQ(result.acl->grants().at(0).grantee().asUser()->displayName(), "");
    EXPECT_EQ(result.acl->xmlBody(),
              join({
                  "<AccessControlPolicy>",
                  " <Owner>",
                  "  <ID>owner-id</ID>",
                  " </Owner>",
                  " <AccessControlList>",
                  " <Grant>",
                  R"(  <Grantee xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="CanonicalUser">)",
                  "   <ID>owner-id</ID>",
                  "  </Grantee>",
                  "  <Permission>FULL_CONTROL</Permission>",
                  " </Grant>",
                  " </AccessControlList>",
                  "</AccessControlPolicy>",
              }));
}

TEST(S3ACLTest, EmptyListReadsAndWritesWithoutGrants)
{
    // An empty AccessControlList is still a valid list, with zero grants.
    const auto result = parse(policy(OWNER, ""));
    ASSERT_TRUE(result.acl);
    EXPECT_TRUE(result.acl->grants().empty());
    const std::string body = result.acl->xmlBody();
    // The list's opening and closing tags are still written, on adjoining lines.
    EXPECT_NE(body.find(" <AccessControlList>\n </AccessControlList>"), std::string::npos) << body;
    // Seven newlines mean eight lines: the policy open, Owner open, ID, DisplayName, Owner close,
    // list open, list close and policy close.
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 7);
    // With no grants, debugDescription is just the owner line followed by a newline.
    EXPECT_EQ(result.acl->debugDescription(),
              "S3ACL owner(id:75aa57f09aa0c8caeab4f8c24e99d10f8e7faeebf76c078efc7c6caea54ba06a, dn:mtd@amazon.com)\n");
}

TEST(S3ACLTest, MalformedListsGiveInvalidXml)
{
    struct Case {
        const char* name;
        std::string document;
    };
    // Each document must fail as a whole, with no list and the single invalidXml error. This
    // covers a misspelt or wrongly cased value, a missing required element, another kind of
    // document, and text that is not XML or is empty.
    const std::vector<Case> cases{
        {"lower-case permission", policy(OWNER, grant("Group", std::string("<URI>") + ALL_USERS + "</URI>", "read"))},
        {"unknown permission", policy(OWNER, grant("CanonicalUser", "<ID>x</ID>", "READ_WRITE"))},
        {"no permission", policy(OWNER, R"(<Grant><Grantee xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:type="CanonicalUser"><ID>x</ID></Grantee></Grant>)")},
        {"group URI off by one character",
         policy(OWNER, grant("Group", "<URI>http://acs.amazonaws.com/groups/global/AllUser</URI>", "READ"))},
        {"unknown grantee type", policy(OWNER, grant("Anyone", "<ID>x</ID>", "READ"))},
        {"grantee type in other case", policy(OWNER, grant("group", std::string("<URI>") + ALL_USERS + "</URI>", "READ"))},
        {"no grantee type", policy(OWNER, "<Grant><Grantee><ID>x</ID></Grantee><Permission>READ</Permission></Grant>")},
        {"no grantee", policy(OWNER, "<Grant><Permission>READ</Permission></Grant>")},
        {"user without ID", policy(OWNER, grant("CanonicalUser", "<DisplayName>x</DisplayName>", "READ"))},
        {"email without address", policy(OWNER, grant("AmazonCustomerByEmail", "<ID>x</ID>", "READ"))},
        {"owner without ID", policy("<Owner><DisplayName>x</DisplayName></Owner>", "")},
        {"no owner", policy("", "")},
        {"no list", R"(<AccessControlPolicy><Owner><ID>x</ID></Owner></AccessControlPolicy>)"},
        {"another document", "<Error><Code>AccessDenied</Code></Error>"},
        {"not XML", "<AccessControlPolicy><Owner>"},
        {"empty body", ""},
    };
    for (const auto& c : cases) {
        const auto result = parse(c.document);
        EXPECT_FALSE(result.acl) << c.name;
        // ASSERT, so the dereference below runs only when an error is set.
        ASSERT_TRUE(result.error) << c.name;
        EXPECT_EQ(*result.error, S3Error::invalidXml()) << c.name;
    }
}

TEST(S3ACLTest, RawValuesMatchExactly)
{
    // Raw values map only on an exact match. There is no case folding and no trimming (the
    // trailing space in "READ " fails), and an empty string matches nothing.
    EXPECT_EQ(S3ACL::permissionFromRawValue("READ_ACP"), S3ACL::Permission::readACP);
    EXPECT_EQ(S3ACL::permissionFromRawValue("FULL_CONTROL"), S3ACL::Permission::fullControl);
    EXPECT_EQ(S3ACL::granteeTypeFromRawValue("AmazonCustomerByEmail"), S3ACL::GranteeType::email);
    EXPECT_EQ(S3ACL::granteeGroupTypeFromRawValue("http://acs.amazonaws.com/groups/global/AuthenticatedUsers"),
              S3ACL::GranteeGroupType::authenticatedUsers);
    for (const char* text : {"Read", "READ ", "", "canonicaluser"}) {
        EXPECT_FALSE(S3ACL::permissionFromRawValue(text)) << text;
        EXPECT_FALSE(S3ACL::granteeTypeFromRawValue(text)) << text;
    }
    // "https" differs from the group URIs' "http", so this URI is unknown.
    EXPECT_FALSE(S3ACL::granteeGroupTypeFromRawValue("https://acs.amazonaws.com/groups/global/AllUsers"));
    // rawValue gives back the wire text the parser accepts.
    EXPECT_EQ(S3ACL::rawValue(S3ACL::GranteeType::user), "CanonicalUser");
    EXPECT_EQ(S3ACL::rawValue(S3ACL::Permission::writeACP), "WRITE_ACP");
}

}  // namespace
