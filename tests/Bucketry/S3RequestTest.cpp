// The request base's pure rules: how an answer is judged, how a path and query are
// built, where a request goes, and what an idle or empty request answers.
#include <gtest/gtest.h>

#include <memory>

#include "Bucketry/S3Request.h"

namespace {

// Copies the byte view of a string into an owned S3Bytes buffer, so a case's body does not depend
// on the lifetime of the text it came from.
S3Bytes bytes(std::string_view text)
{
    const S3ByteView view = s3Bytes(text);
    return {view.begin(), view.end()};
}

// Builds the error expected for a transport failure: the given code and message, plus the
// platform's own error number in platformCode.
S3Error transportError(std::string_view code, std::string_view message, long platformCode)
{
    S3Error error(code, message);
    error.platformCode = platformCode;
    return error;
}

// An S3 error document that fills every field the error record takes: code, message, resource and
// request ID.
const char* const ERROR_DOCUMENT = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                   "<Error><Code>AccessDenied</Code><Message>Access Denied</Message>"
                                   "<Resource>/b/k</Resource><RequestId>4442587FB7D0A2F9</RequestId></Error>";

TEST(S3RequestCheckResponseTest, JudgesEveryKindOfAnswer)
{
    // expectXml tells checkResponse that a successful answer must carry a readable XML body.
    // expected is the error it should return, or none for success.
    struct Case {
        const char* name;
        std::optional<platform::UrlError> error;
        std::optional<int> status;
        std::optional<std::string> contentType;
        std::optional<std::string> body;
        bool expectXml;
        std::optional<S3Error> expected;
    };
    const S3Error http403("HTTPError", "HTTP error status:403");
    const S3Error accessDenied("AccessDenied", "Access Denied", "/b/k", "4442587FB7D0A2F9");
    // Taken together, the cases show the rule order. A transport error wins and becomes Canceled
    // for code -999, or NetworkError otherwise, keeping the platform message. A missing status is
    // an unknown HTTP error. A status from 200 to 299 succeeds unless XML is expected and the body
    // is missing, empty or unreadable. Any other status reads the error document only when a body
    // is present and the media type is application/xml or text/xml, ignoring case, blanks and
    // parameters; otherwise it gives a plain HTTP error naming the status.
    const std::vector<Case> cases{
        {"cancelled transport", platform::UrlError{-999, "cancelled"}, 200, {}, "", false,
         transportError("Canceled", "Canceled", -999)},
        {"transport failure", platform::UrlError{-1004, "Could not connect to the server."}, {}, {}, {}, true,
         transportError("NetworkError", "Could not connect to the server.", -1004)},
        {"time-out", platform::UrlError{-1001, "The request timed out."}, {}, {}, {}, false,
         transportError("NetworkError", "The request timed out.", -1001)},
        {"no status", {}, {}, {}, "", false, S3Error("HTTPError", "Unknown HTTP error")},
        {"200 without xml expected", {}, 200, {}, "", false, std::nullopt},
        {"200 with an empty body where xml is expected", {}, 200, "application/xml", "", true,
         S3Error("InvalidXML", "HTTP error status:200 invalid response xml")},
        {"200 with text where xml is expected", {}, 200, "text/plain", "not xml", true,
         S3Error("InvalidXML", "HTTP error status:200 invalid response xml")},
        {"200 without a body where xml is expected", {}, 200, {}, {}, true,
         S3Error("InvalidXML", "HTTP error status:200 invalid response xml")},
        {"200 with a document", {}, 200, "application/xml", "<ListAllMyBucketsResult/>", true, std::nullopt},
        {"299 is success", {}, 299, {}, "", false, std::nullopt},
        {"199 is not", {}, 199, {}, "", false, S3Error("HTTPError", "HTTP error status:199")},
        {"300 is not", {}, 300, {}, "", false, S3Error("HTTPError", "HTTP error status:300")},
        {"403 with an error document", {}, 403, "application/xml", ERROR_DOCUMENT, false, accessDenied},
        {"403 with charset", {}, 403, "application/xml; charset=utf-8", ERROR_DOCUMENT, true, accessDenied},
        {"403 as text/xml", {}, 403, "text/xml", ERROR_DOCUMENT, false, accessDenied},
        {"403 as text/xml with charset", {}, 403, "text/xml;charset=UTF-8", ERROR_DOCUMENT, false, accessDenied},
        {"403 media type in capitals, blanks around", {}, 403, " Application/XML ; charset=utf-8", ERROR_DOCUMENT,
         false, accessDenied},
        {"403 as another xml type", {}, 403, "application/xhtml+xml", ERROR_DOCUMENT, false, http403},
        {"403 as text/plain", {}, 403, "text/plain", ERROR_DOCUMENT, false, http403},
        {"403 without content type", {}, 403, {}, ERROR_DOCUMENT, false, http403},
        {"403 xml without a body", {}, 403, "application/xml", {}, false, http403},
        {"403 xml that does not read", {}, 403, "application/xml", "<Error>", false,
         S3Error("InvalidXML", "HTTP error status:403 invalid response xml")},
        {"403 document without RequestId", {}, 403, "application/xml", "<Error><Code>AccessDenied</Code></Error>",
         false, S3Error::invalidXml()},
    };
    for (const Case& c : cases) {
        S3RestResponse response;
        // A transport error wins over whatever else the response holds.
        response.error = c.error;
        response.httpStatus = c.status;
        response.contentType = c.contentType;
        // The body is left unset when a case has none, so a missing body and an empty one are both
        // exercised.
        if (c.body)
            response.body = bytes(*c.body);
        EXPECT_EQ(S3Request::checkResponse(response, c.expectXml), c.expected) << c.name;
    }
}

TEST(S3RequestPathTest, BuildsPathAndQueryWithoutEncoding)
{
    struct Case {
        const char* name;
        std::string bucket;
        std::string objectPath;
        S3Query query;
        std::string path;
        std::vector<S3URL::QueryItem> items;
        std::string text;
    };
    // makePathAndQuery joins "/" + bucket + objectPath and encodes nothing, so ?, & and # stay in
    // the path as given. A query value of nullopt becomes an item flagged true that prints as a
    // bare name, as in "/b?delete" (the path "/" shown there is the case's objectPath). An empty
    // string prints as "name=", and several items join with "&".
    const std::vector<Case> cases{
        {"object", "b", "/dir/k.txt", {}, "/b/dir/k.txt", {}, "/b/dir/k.txt"},
        {"bucket location", "b", "", {{"location", ""}}, "/b", {{"location", "", false}}, "/b?location="},
        {"multiple delete", "b", "/", {{"delete", std::nullopt}}, "/b/", {{"delete", "", true}}, "/b/?delete"},
        {"object acl", "b", "/k", {{"acl", std::nullopt}}, "/b/k", {{"acl", "", true}}, "/b/k?acl"},
        {"listing", "b", "", {{"delimiter", "/"}, {"prefix", "a&b"}}, "/b",
         {{"delimiter", "/", false}, {"prefix", "a&b", false}}, "/b?delimiter=/&prefix=a&b"},
        {"key with query characters stays in the path", "b", "/a?b=c&d#e", {}, "/b/a?b=c&d#e", {}, "/b/a?b=c&d#e"},
        {"no bucket", "", "", {}, "/", {}, "/"},
    };
    for (const Case& c : cases) {
        const S3PathAndQuery made = S3Request::makePathAndQuery(c.bucket, c.objectPath, c.query);
        EXPECT_EQ(made.path, c.path) << c.name;
        EXPECT_EQ(made.queryItems, c.items) << c.name;
        EXPECT_EQ(made.text(), c.text) << c.name;
    }
}

TEST(S3RestTargetTest, ChoosesHostAndSigningRegion)
{
    S3Info amazon;
    amazon.endPoint = "s3.example.test";
    amazon.regionName = "eu-west-1";
    // A copy of the Amazon account with the same endpoint and region, so the compatible cases
    // differ only in isCompatible.
    S3Info compatible = amazon;
    compatible.isCompatible = true;
    const S3Rest::AmazonHosts hosts = S3Rest::defaultAmazonHosts();

    struct Case {
        const char* name;
        // A reference to one of the two locals above, which outlive the cases vector.
        const S3Info& info;
        std::optional<std::string> region;
        std::string host;
        std::string signingRegion;
    };
    // An Amazon account asking for exactly "us-east-1" goes to s3.amazonaws.com; any other region,
    // compared case-sensitively, goes to s3-<region>.amazonaws.com and is signed for that region.
    // With no region asked, or for a compatible service whatever the region, the account's own
    // endpoint and regionName are used.
    const std::vector<Case> cases{
        {"amazon us-east-1", amazon, "us-east-1", "s3.amazonaws.com", "us-east-1"},
        {"amazon other region", amazon, "ap-northeast-1", "s3-ap-northeast-1.amazonaws.com", "ap-northeast-1"},
        {"amazon region in other case is not the global one", amazon, "US-EAST-1", "s3-US-EAST-1.amazonaws.com",
         "US-EAST-1"},
        {"amazon without region", amazon, std::nullopt, "s3.example.test", "eu-west-1"},
        {"compatible with region", compatible, "ap-northeast-1", "s3.example.test", "eu-west-1"},
        {"compatible us-east-1", compatible, "us-east-1", "s3.example.test", "eu-west-1"},
    };
    for (const Case& c : cases) {
        const S3Rest::Target target = S3Rest::target(c.info, c.region, hosts);
        EXPECT_EQ(target.host, c.host) << c.name;
        EXPECT_EQ(target.signingRegion, c.signingRegion) << c.name;
    }
}

TEST(S3RequestIdleTest, IdleAndEmptyRequestsAnswerNoProgressAndIgnoreCancel)
{
    S3Info info;
    info.endPoint = "localhost";
    // A plain request and an empty request, neither ever started, are checked alike.
    const std::vector<std::shared_ptr<S3Request>> requests{std::make_shared<S3Request>(info),
                                                           std::make_shared<S3EmptyRequest>(info)};
    for (const auto& request : requests) {
        EXPECT_EQ(request->progress(), std::nullopt);
        // Cancelling twice on a request that never ran must leave progress unset and change
        // nothing else.
        request->cancel();
        request->cancel();
        EXPECT_EQ(request->progress(), std::nullopt);
        // The request keeps the account it was made with, compared by value.
        EXPECT_EQ(request->s3Info(), info);
    }
}

}  // namespace
