// Reading and writing object access control lists against the test S3 server.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <string>

#include "Bucketry/S3GetObjectACLRequest.h"
#include "Bucketry/S3PutObjectACLRequest.h"
#include "S3TestAccount.h"

using testsupport::S3ServerTest;

namespace {

// The outcome of one ACL read: either the parsed list or the error. getACL expects exactly one of
// them to be set.
struct Read {
    std::shared_ptr<const S3ACL> acl;
    std::optional<S3Error> error;
};

// The status of a GET without any signature, as an anonymous reader sends it.
long anonymousGet(const std::string& url)
{
    // Sends no credentials or signature, so the status shows only what the object's ACL grants to
    // everyone. The write callback returns size * count, which swallows the body without making
    // curl abort. The status stays 0 when the transfer itself fails, for instance after the 30
    // second timeout.
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return status;
}

class S3ACLServerTest : public S3ServerTest {
protected:
    S3Info account() const { return s3test::accountFor(server()); }

    // Blocks until the request's completion has run. If it never runs, the failed wait is recorded
    // and a made-up "NoCompletion" error is returned, so the callers' checks on acl or error fail
    // instead of reading an unset value.
    Read getACL(const std::string& remotePath)
    {
        auto request = std::make_shared<S3GetObjectACLRequest>(account());
        s3test::Completed<Read> done;
        request->request(bucket, std::nullopt, remotePath, [&done](std::shared_ptr<const S3ACL> acl, std::optional<S3Error> error) {
            done.set({std::move(acl), std::move(error)});
        });
        EXPECT_TRUE(done.wait());
        if (!done.done())
            return {nullptr, S3Error("NoCompletion", "")};
        const Read read = done.value();
        // Compares the negations: !acl != !error holds only when one is set and the other is not.
        EXPECT_NE(!read.acl, !read.error) << "exactly one of list and error";
        return read;
    }

    // Waits the same way as getACL; nullopt means the server accepted the new list.
    std::optional<S3Error> setACL(const std::string& remotePath, const S3ACL& acl)
    {
        auto request = std::make_shared<S3PutObjectACLRequest>(account());
        s3test::Completed<std::optional<S3Error>> done;
        request->put(bucket, std::nullopt, remotePath, acl, [&done](std::optional<S3Error> error) { done.set(std::move(error)); });
        EXPECT_TRUE(done.wait());
        return done.done() ? done.value() : S3Error("NoCompletion", "");
    }
};

TEST_F(S3ACLServerTest, PublicReadGrantIsWrittenAndReadBack)
{
    ASSERT_TRUE(server().putObject(bucket, "photos/a b.jpg", "jpeg"));
    // The space in "a b.jpg" goes out percent-encoded, so the anonymous URL ends in
    // "/photos/a%20b.jpg". The PUT's log entry must show that same path.
    const std::string url = server().baseUrl() + "/" + bucket + "/photos/a%20b.jpg";
    EXPECT_EQ(anonymousGet(url), 403) << "a new object is private";

    const Read before = getACL("/photos/a b.jpg");
    ASSERT_TRUE(before.acl) << before.error->description();
    // A fresh object carries a single grant: full control for its own owner.
    ASSERT_EQ(before.acl->grants().size(), 1u);
    EXPECT_EQ(before.acl->grants()[0].grantee().type(), S3ACL::GranteeType::user);
    EXPECT_EQ(before.acl->grants()[0].grantee().asUser()->id(), before.acl->owner().id());
    EXPECT_EQ(before.acl->grants()[0].permission(), S3ACL::Permission::fullControl);

    auto grants = before.acl->grants();
    grants.emplace_back(std::make_shared<S3ACL::GranteeGroup>(S3ACL::GranteeGroupType::allUsers), S3ACL::Permission::read);
    const S3ACL publicACL(before.acl->owner(), grants);
    // Emptied here so that afterwards the log holds only the ACL write.
    server().clearLog();
    EXPECT_EQ(setACL("/photos/a b.jpg", publicACL), std::nullopt);

    const auto log = server().requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "PUT");
    EXPECT_EQ(log[0].path, "/" + bucket + "/photos/a%20b.jpg");
    // The "acl" query turns the PUT into an ACL write on the object rather than an upload of its
    // content.
    EXPECT_EQ(log[0].query, "acl");
    EXPECT_EQ(log[0].header("Content-Type"), "application/xml");
    // The body on the wire must be exactly the list's own xmlBody.
    EXPECT_EQ(log[0].bodyText, publicACL.xmlBody());

    const Read after = getACL("/photos/a b.jpg");
    ASSERT_TRUE(after.acl) << after.error->description();
    EXPECT_EQ(after.acl->debugDescription(), publicACL.debugDescription());
    EXPECT_EQ(anonymousGet(url), 200) << "everyone may read it now";

    // Back to the owner's grant alone: private again.
    EXPECT_EQ(setACL("/photos/a b.jpg", *before.acl), std::nullopt);
    EXPECT_EQ(anonymousGet(url), 403);
}

TEST_F(S3ACLServerTest, FailuresReachTheCompletion)
{
    ASSERT_TRUE(server().putObject(bucket, "k", "v"));

    // A missing key reaches the completion as the server's own NoSuchKey code.
    const Read missing = getACL("/no-such-key");
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code, "NoSuchKey");

    // A list the server cannot have written: no partial list, "InvalidXml".
    server().respondNth("GET", "", 1, 200, "application/xml",
                        "<AccessControlPolicy><Owner><ID>o</ID></Owner><AccessControlList><Grant>"
                        "<Grantee xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"CanonicalUser\">"
                        "<ID>o</ID></Grantee><Permission>read</Permission></Grant></AccessControlList>"
                        "</AccessControlPolicy>");
    // The canned answer's permission is the lower-case "read". The parser rejects the whole
    // document rather than returning part of the list.
    const Read unknownPermission = getACL("/k");
    EXPECT_EQ(unknownPermission.error, S3Error::invalidXml());

    // The server refuses a list of somebody else's object.
    server().respondNth("GET", "", 1, 200, "application/xml",
                        "<AccessControlPolicy><Owner><ID>stranger</ID></Owner><AccessControlList/></AccessControlPolicy>");
    const Read foreign = getACL("/k");
    // An owner given only by its ID still parses, and its display name reads as empty.
    ASSERT_TRUE(foreign.acl);
    EXPECT_EQ(foreign.acl->owner().displayName(), "");
    // Writing that list back to "/k" must come back from the server as AccessDenied.
    const auto refused = setACL("/k", *foreign.acl);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, "AccessDenied");
}

TEST_F(S3ACLServerTest, AListThatIsNotUtf8IsNeverSent)
{
    ASSERT_TRUE(server().putObject(bucket, "k", "v"));
    const Read read = getACL("/k");
    ASSERT_TRUE(read.acl);
    // "\xff" is not valid UTF-8, so the write fails with invalidXml on the client. The cleared log
    // must stay empty.
    const S3ACL broken(read.acl->owner(), {S3ACL::Grant(std::make_shared<S3ACL::GranteeUser>("id\xff", ""),
                                                        S3ACL::Permission::read)});
    server().clearLog();
    EXPECT_EQ(setACL("/k", broken), S3Error::invalidXml());
    EXPECT_TRUE(server().requestLog().empty());
}

}  // namespace
