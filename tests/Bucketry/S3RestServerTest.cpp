// The HTTP exchange and the request base against the test S3 server: where requests
// go and how they are signed, what comes back, sinks, progress and cancel.
#include <gtest/gtest.h>

#include <atomic>
#include <pugixml.hpp>
#include <set>
#include <thread>

#include "Bucketry/S3Request.h"
#include "Bucketry/S3Signer.h"
#include "Bucketry/S3Util.h"
#include "S3TestAccount.h"

using testsupport::S3ServerTest;
using testsupport::S3TestServer;

namespace {

// An operation of the test's own that runs whatever exchange it is given.
class RawRequest : public S3Request {
public:
    using S3Request::S3Request;
    using S3Request::request;
};

// Copies a string's byte view into an owned buffer for request bodies.
S3Bytes bytes(std::string_view text)
{
    const S3ByteView view = s3Bytes(text);
    return {view.begin(), view.end()};
}

// The text of a body for checks and failure messages. A missing body reads as "<no body>", so it
// never matches an empty body's text.
std::string text(const std::optional<S3Bytes>& body)
{
    return body ? std::string(body->begin(), body->end()) : std::string("<no body>");
}

// One started exchange: the request that made it, the S3Rest handle request() returned, and the
// completion its callback fills.
struct Exchange {
    std::shared_ptr<RawRequest> request;
    std::shared_ptr<S3Rest> rest;
    std::shared_ptr<s3test::Completed<S3RestResponse>> done;

    // Waits for the completion, which must come once and not on this thread.
    S3RestResponse wait() const
    {
        // If no completion came, there is no value to read, so a default response is returned and
        // the test fails on its checks instead of reading an empty completion.
        EXPECT_TRUE(done->wait()) << "no completion";
        if (!done->done())
            return {};
        // Exactly one callback call. A second call would mean the exchange completed twice.
        EXPECT_EQ(done->calls(), 1);
        // The callback must run on a thread other than the test's own.
        EXPECT_NE(done->thread(), std::this_thread::get_id());
        return done->value();
    }
};

// Arguments for RawRequest::request in the order it takes them. Body, headers and sink default to
// none, so a plain GET needs only method, region and path.
struct Call {
    Call(std::string method, std::optional<std::string> region, S3PathAndQuery path, std::optional<S3Bytes> body = {},
         S3Headers headers = {}, std::shared_ptr<S3DownloadStream> sink = {})
        : method(std::move(method)), region(std::move(region)), path(std::move(path)), body(std::move(body)),
          headers(std::move(headers)), sink(std::move(sink))
    {
    }
    std::string method;
    std::optional<std::string> region;
    S3PathAndQuery path;
    std::optional<S3Bytes> body;
    S3Headers headers;
    // When set, downloaded data is handed to this sink instead of being collected into the
    // response body.
    std::shared_ptr<S3DownloadStream> sink;
};

Exchange start(const S3Info& info, Call call)
{
    // rest starts null and is filled with what request() returns. done is shared with the callback
    // so it lives as long as either holder.
    Exchange exchange{std::make_shared<RawRequest>(info), nullptr,
                      std::make_shared<s3test::Completed<S3RestResponse>>()};
    // The callback captures only the shared completion, not the exchange, so it stays valid if
    // completion arrives after start has returned.
    exchange.rest = exchange.request->request(call.method, call.region, call.path, std::move(call.body), call.headers,
                                              std::move(call.sink),
                                              [done = exchange.done](S3RestResponse response) { done->set(std::move(response)); });
    return exchange;
}

// Starts and waits in one step. The request and rest handles are dropped once the response is
// back.
S3RestResponse run(const S3Info& info, Call call)
{
    return start(info, std::move(call)).wait();
}

// Gives -1 when the request reports no progress at all, so checks can tell that apart from 0%.
double percent(const S3Request& request)
{
    const auto progress = request.progress();
    return progress ? progress->percent : -1.0;
}

class S3RestServerTest : public S3ServerTest {
protected:
    // Defaults to a compatible-service account for the test server; pass false for an Amazon-style
    // account.
    S3Info account(bool compatible = true) const { return s3test::accountFor(server(), compatible); }
    // Joins a key to the fixture's bucket with the leading slash that makePathAndQuery expects in
    // an object path.
    S3PathAndQuery objectPath(const std::string& key) const { return S3Request::makePathAndQuery(bucket, "/" + key); }
    std::string port() const { return std::to_string(server().port()); }

    // The one request the server logged since the last clearLog().
    testsupport::S3LogRecord onlyLogged()
    {
        const auto log = server().requestLog();
        // Returns an empty record when nothing was logged, so the field checks fail instead of
        // reading from an empty log.
        EXPECT_EQ(log.size(), 1u);
        return log.empty() ? testsupport::S3LogRecord{} : log.back();
    }
};

TEST_F(S3RestServerTest, RoutesByAccountKindAndRegionAndSignsForTheRegionUsed)
{
    // While hosts lives, Amazon requests go to s3.localhost and s3-<region>.localhost on the
    // server's port, as the expected hosts below show.
    const s3test::LoopbackAmazonHosts hosts;
    ASSERT_TRUE(server().putObject(bucket, "hello.txt", "hello"));

    S3Info amazon = account(false);
    amazon.regionName = "eu-west-1";
    S3Info compatible = account(true);
    compatible.regionName = "eu-west-1";
    S3Info compatibleV2 = compatible;
    compatibleV2.signVersion = S3SignVersion::v2;

    struct Case {
        const char* name;
        const S3Info& info;
        std::optional<std::string> region;
        std::string host;
        std::string signedRegion;  // empty: a version 2 signature, which names none
    };
    // The same routing rules as S3Rest::target, now checked on the wire: the host the server
    // logged and the region inside the signature.
    const std::vector<Case> cases{
        {"amazon us-east-1 goes to the global host", amazon, "us-east-1", "s3.localhost:" + port(), "us-east-1"},
        {"amazon ap-northeast-1 goes to its regional host", amazon, "ap-northeast-1",
         "s3-ap-northeast-1.localhost:" + port(), "ap-northeast-1"},
        {"amazon without a region goes to the endpoint", amazon, std::nullopt, "localhost:" + port(), "eu-west-1"},
        {"compatible service ignores the region", compatible, "ap-northeast-1", "localhost:" + port(), "eu-west-1"},
        {"compatible service with version 2", compatibleV2, "ap-northeast-1", "localhost:" + port(), ""},
    };
    for (const Case& c : cases) {
        // The log is cleared for each case so that onlyLogged sees just this case's request.
        ASSERT_TRUE(server().clearLog());
        const Exchange exchange = start(c.info, {"GET", c.region, objectPath("hello.txt")});
        const S3RestResponse response = exchange.wait();
        EXPECT_EQ(S3Request::checkResponse(response, false), std::nullopt) << c.name << ": " << text(response.body);
        EXPECT_EQ(text(response.body), "hello") << c.name;
        // url() shows the full address the exchange used, in path style with the bucket first.
        EXPECT_EQ(exchange.rest->url(), "http://" + c.host + "/" + bucket + "/hello.txt") << c.name;

        const auto record = onlyLogged();
        EXPECT_EQ(record.host, c.host) << c.name;
        const std::string authorization = record.header("authorization").value_or("");
        // A version 2 Authorization header starts with "AWS ", the key ID and a colon. A version 4
        // header carries a credential scope ending in /<region>/s3/aws4_request.
        if (c.signedRegion.empty())
            EXPECT_EQ(authorization.rfind("AWS S3RVER:", 0), 0u) << c.name << ": " << authorization;
        else
            EXPECT_NE(authorization.find("/" + c.signedRegion + "/s3/aws4_request"), std::string::npos)
                << c.name << ": " << authorization;
    }
}

TEST_F(S3RestServerTest, RequestSignedWithAWrongSecretIsRefused)
{
    ASSERT_TRUE(server().putObject(bucket, "k", "data"));
    // Both signing versions, with a wrong secret, must be refused with 403. checkResponse reads
    // the error document, which includes a request ID.
    for (const S3SignVersion version : {S3SignVersion::v4, S3SignVersion::v2}) {
        S3Info info = account();
        info.signVersion = version;
        info.secretAccessKey = "not-the-secret";
        const S3RestResponse response = run(info, {"GET", std::nullopt, objectPath("k")});
        EXPECT_EQ(response.httpStatus, 403);
        const auto error = S3Request::checkResponse(response, false);
        ASSERT_TRUE(error) << text(response.body);
        EXPECT_EQ(error->code, "SignatureDoesNotMatch") << text(response.body);
        EXPECT_FALSE(error->requestId.empty());
    }
}

TEST_F(S3RestServerTest, AnswerComesInMemoryOrThroughTheCallersSink)
{
    const std::string content = "a small object\n";
    ASSERT_TRUE(server().putObject(bucket, "k.txt", content, "text/plain"));
    // The server's ETag is the quoted hex MD5 of the content, as checked against the in-memory
    // answer.
    const std::string md5 = S3Signer::hexString(S3Signer::md5(s3Bytes(content)));

    const Exchange inMemory = start(account(), {"GET", std::nullopt, objectPath("k.txt")});
    const S3RestResponse answer = inMemory.wait();
    EXPECT_EQ(answer.error, std::nullopt);
    EXPECT_EQ(answer.httpStatus, 200);
    EXPECT_EQ(text(answer.body), content);
    EXPECT_EQ(answer.contentType, "text/plain");
    EXPECT_EQ(answer.eTag, "\"" + md5 + "\"");
    EXPECT_EQ(answer.headers.at("Content-Length"), std::to_string(content.size()));
    EXPECT_TRUE(answer.headers.contains("X-Amz-Request-Id"));
    // Once the exchange has completed, the request reports 100%.
    EXPECT_EQ(percent(*inMemory.request), 100.0);
    EXPECT_EQ(inMemory.rest->uploadPercent(), std::nullopt) << "a GET has no body to send";
    EXPECT_EQ(inMemory.rest->downloadPercent(), 100.0);

    const auto sink = std::make_shared<s3test::RecordingSink>();
    // With a sink the data goes there and the response has no body, while the status and ETag
    // still arrive.
    const S3RestResponse streamed = run(account(), {"GET", std::nullopt, objectPath("k.txt"), {}, {}, sink});
    EXPECT_EQ(streamed.httpStatus, 200);
    EXPECT_EQ(streamed.body, std::nullopt);
    EXPECT_EQ(streamed.eTag, answer.eTag);
    EXPECT_EQ(sink->data(), content);

    // An empty answer still has a body when it was collected in memory.
    const Exchange put = start(account(), {"PUT", std::nullopt, objectPath("empty"), S3Bytes{}});
    const S3RestResponse putAnswer = put.wait();
    EXPECT_EQ(S3Request::checkResponse(putAnswer, false), std::nullopt) << text(putAnswer.body);
    // An empty body collected in memory is an empty buffer, not nullopt.
    EXPECT_EQ(putAnswer.body, S3Bytes{});
    EXPECT_TRUE(put.rest->uploadPercent().has_value()) << "a PUT with an empty body has a body to send";
}

TEST_F(S3RestServerTest, SendsBodyAndHeadersAsSigned)
{
    // 300 * 1024 = 307200 bytes, matched against the body size the server logged.
    const std::string content(300 * 1024, 'x');
    // A header mapped to nullopt is still sent, with an empty value.
    const S3RestResponse put = run(account(), {"PUT", std::nullopt, objectPath("doc.txt"), bytes(content),
                                               {{"Content-Type", "text/plain"}, {"x-amz-meta-note", std::nullopt}}});
    EXPECT_EQ(S3Request::checkResponse(put, false), std::nullopt) << text(put.body);

    const auto record = onlyLogged();
    EXPECT_EQ(record.method, "PUT");
    EXPECT_EQ(record.bodySize, content.size());
    EXPECT_EQ(record.header("x-amz-meta-note"), "") << "a header without a value goes out empty";
    EXPECT_EQ(record.header("content-type"), "text/plain");
    // The client adds Content-MD5 as the base64 MD5 of the body, and the request goes out with no
    // Date header.
    EXPECT_EQ(record.header("content-md5"), S3Signer::base64(S3Signer::md5(s3Bytes(content))));
    EXPECT_EQ(record.header("date"), std::nullopt);

    const S3RestResponse get = run(account(), {"GET", std::nullopt, objectPath("doc.txt")});
    EXPECT_EQ(text(get.body), content);
}

TEST_F(S3RestServerTest, KeysWithReservedCharactersReachExactlyThatKey)
{
    // Each key holds characters that carry meaning in a URL or need percent-encoding: ?, &, =, #,
    // a space and +, multibyte UTF-8 under a directory, %, ; and ,.
    const std::vector<std::string> keys{"a?b", "x&y=z", "hash#tag", "sp ace+plus", "dir/\xC3\xBCn\xC3\xAF", "pct%41",
                                        "semi;colon,comma"};
    for (const std::string& key : keys) {
        ASSERT_TRUE(server().clearLog());
        const S3RestResponse put =
            run(account(), {"PUT", std::nullopt, objectPath(key), bytes("content of " + key)});
        EXPECT_EQ(S3Request::checkResponse(put, false), std::nullopt) << key << ": " << text(put.body);
        const auto record = onlyLogged();
        // On the wire the key appears in the path in its uriEncode form, and nothing spills into
        // the query string.
        EXPECT_EQ(record.path, "/" + bucket + "/" + S3Util::uriEncode(key, false)) << key;
        EXPECT_EQ(record.query, "") << key;

        const S3RestResponse get = run(account(), {"GET", std::nullopt, objectPath(key)});
        EXPECT_EQ(text(get.body), "content of " + key) << key;
    }

    // The listing names exactly these keys: none was cut at a "?" or "#".
    const S3RestResponse listing = run(account(), {"GET", std::nullopt, S3Request::makePathAndQuery(bucket, "")});
    ASSERT_EQ(S3Request::checkResponse(listing, true), std::nullopt) << text(listing.body);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_buffer(listing.body->data(), listing.body->size()));
    std::set<std::string> listed;
    // Collects the text of every Contents/Key node in the listing.
    for (const auto& node : document.select_nodes("/ListBucketResult/Contents/Key"))
        listed.insert(node.node().text().as_string());
    EXPECT_EQ(listed, std::set<std::string>(keys.begin(), keys.end()));
}

TEST_F(S3RestServerTest, ServerAnswersAreJudgedByTheOneRule)
{
    // This error document has no Resource, so the expected errors carry an empty resource.
    const std::string errorDocument =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>AccessDenied</Code><Message>Access Denied</Message>"
        "<RequestId>REQ1</RequestId></Error>";
    struct Case {
        const char* name;
        int status;
        std::string contentType;
        std::string body;
        bool expectXml;
        std::optional<S3Error> expected;
    };
    const std::vector<Case> cases{
        {"200 with an empty body", 200, "application/xml", "", true,
         S3Error("InvalidXML", "HTTP error status:200 invalid response xml")},
        {"403 with an error document", 403, "application/xml", errorDocument, false,
         S3Error("AccessDenied", "Access Denied", "", "REQ1")},
        {"403 with a charset", 403, "application/xml; charset=utf-8", errorDocument, false,
         S3Error("AccessDenied", "Access Denied", "", "REQ1")},
        {"403 as text/plain", 403, "text/plain", errorDocument, false, S3Error("HTTPError", "HTTP error status:403")},
        {"299 is success", 299, "text/plain", "fine", false, std::nullopt},
        {"300 is not", 300, "text/plain", "", false, S3Error("HTTPError", "HTTP error status:300")},
    };
    for (const Case& c : cases) {
        // Makes the first GET on this key answer with the case's status, type and body. A positive
        // return means the fault was set.
        ASSERT_GT(server().respondNth("GET", "^/" + bucket + "/k$", 1, c.status, c.contentType, c.body), 0);
        const S3RestResponse response = run(account(), {"GET", std::nullopt, objectPath("k")});
        EXPECT_EQ(response.httpStatus, c.status) << c.name;
        EXPECT_EQ(S3Request::checkResponse(response, c.expectXml), c.expected) << c.name;
        // Faults are cleared so that the next case's answer is the only one set.
        ASSERT_TRUE(server().clearFaults());
    }
}

TEST_F(S3RestServerTest, SinkThatRefusesDataEndsTheRequestAsCanceled)
{
    ASSERT_TRUE(server().putObject(bucket, "k", std::string(64 * 1024, 'r')));
    // Passing true makes the sink refuse what it is given. The request then ends as Canceled after
    // the first write.
    const auto sink = std::make_shared<s3test::RecordingSink>(true);
    const Exchange exchange = start(account(), {"GET", std::nullopt, objectPath("k"), {}, {}, sink});
    const S3RestResponse response = exchange.wait();
    ASSERT_TRUE(response.error);
    // Checking the same response a second time still gives Canceled.
    EXPECT_TRUE(S3Request::checkResponse(response, false)->isCanceled());
    EXPECT_TRUE(S3Request::checkResponse(response, false)->isCanceled());
    EXPECT_EQ(sink->writes(), 1) << "no chunk follows a refusal";
    // An exchange ended by a refusal still reports full progress.
    EXPECT_EQ(percent(*exchange.request), 100.0);
}

TEST_F(S3RestServerTest, CancelDuringADownloadGivesCanceledAndFullProgress)
{
    const size_t size = 256 * 1024;
    ASSERT_TRUE(server().putObject(bucket, "big.bin", std::string(size, 'd')));
    // Lets the first matching GET send size / 4 = 65536 bytes and then holds the rest. That is why
    // progress waits at 25% and the sink ends with exactly that many bytes.
    ASSERT_GT(server().stall("GET", "^/" + bucket + "/big\\.bin$", 1, size / 4), 0);

    const auto sink = std::make_shared<s3test::RecordingSink>();
    const Exchange exchange = start(account(), {"GET", std::nullopt, objectPath("big.bin"), {}, {}, sink});
    // Progress is bytes received over the object size: 65536 / 262144 = 25%.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return percent(*exchange.request) == 25.0; }))
        << "progress " << percent(*exchange.request);
    // The stalled exchange must still be running when it is cancelled.
    EXPECT_FALSE(exchange.done->done());

    exchange.request->cancel();
    const S3RestResponse response = exchange.wait();
    EXPECT_TRUE(S3Request::checkResponse(response, false)->isCanceled());
    EXPECT_EQ(percent(*exchange.request), 100.0);
    EXPECT_EQ(sink->data().size(), size / 4) << "what arrived stays in the sink";

    exchange.request->cancel();  // after completion: nothing happens
    EXPECT_EQ(percent(*exchange.request), 100.0);
}

TEST_F(S3RestServerTest, ProgressFollowsTheUploadWhileABodyIsSent)
{
    // Larger than what the loopback socket buffers take, so the upload stays partial.
    const S3Bytes body(48 * 1024 * 1024, 'u');
    // Holds the PUT on the server side, so the upload can only get partway.
    ASSERT_GT(server().stallRequest("PUT", "^/" + bucket + "/up$"), 0);
    const Exchange exchange = start(account(), {"PUT", std::nullopt, objectPath("up"), body});
    EXPECT_TRUE(testsupport::pumpUntil([&] { return percent(*exchange.request) > 0.0; }));
    const double during = percent(*exchange.request);
    EXPECT_GT(during, 0.0);
    EXPECT_LT(during, 100.0);
    // No answer has come back yet, so download progress is 0 while upload progress is partway.
    EXPECT_EQ(exchange.rest->downloadPercent(), 0.0);

    exchange.request->cancel();
    const S3RestResponse response = exchange.wait();
    EXPECT_TRUE(S3Request::checkResponse(response, false)->isCanceled());
    EXPECT_EQ(percent(*exchange.request), 100.0);
}

TEST_F(S3RestServerTest, AnEndpointThatFormsNoUrlFailsThroughTheCompletion)
{
    S3Info info = account();
    // The space keeps the endpoint from forming a URL. The failure reaches the caller through the
    // completion as a NetworkError, and progress still ends at 100%.
    info.endPoint = "bad host";
    const Exchange exchange = start(info, {"GET", std::nullopt, objectPath("k")});
    const S3RestResponse response = exchange.wait();
    ASSERT_TRUE(response.error);
    const auto error = S3Request::checkResponse(response, false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, "NetworkError");
    EXPECT_FALSE(error->message.empty());
    EXPECT_EQ(percent(*exchange.request), 100.0);
}

TEST_F(S3RestServerTest, ARequestDroppedByItsCallerStillCompletes)
{
    ASSERT_TRUE(server().putObject(bucket, "k", "kept"));
    auto done = std::make_shared<s3test::Completed<S3RestResponse>>();
    {
        // Only this scope owns the request. Leaving the scope drops the test's last reference
        // while the exchange is still running, yet the callback still delivers the body.
        auto request = std::make_shared<RawRequest>(account());
        request->request("GET", std::nullopt, objectPath("k"), std::nullopt, {}, nullptr,
                         [done](S3RestResponse response) { done->set(std::move(response)); });
    }
    ASSERT_TRUE(done->wait());
    EXPECT_EQ(text(done->value().body), "kept");
}

TEST_F(S3RestServerTest, ARequestRunsItsExchangesOneAfterAnother)
{
    ASSERT_TRUE(server().putObject(bucket, "one", "1"));
    ASSERT_TRUE(server().putObject(bucket, "two", "2"));
    auto request = std::make_shared<RawRequest>(account());
    auto done = std::make_shared<s3test::Completed<std::string>>();
    // A weak reference, so the callback holds no ownership of the request. The test's own
    // reference keeps it alive until lock().
    std::weak_ptr<RawRequest> weak = request;
    const S3PathAndQuery second = objectPath("two");
    request->request("GET", std::nullopt, objectPath("one"), std::nullopt, {}, nullptr,
                     [weak, done, second](S3RestResponse first) {
                         // The test still owns the request here, so lock must succeed.
                         const auto self = weak.lock();
                         ASSERT_TRUE(self);
                         // Running again until the next exchange completes.
                         self->request("GET", std::nullopt, second, std::nullopt, {}, nullptr,
                                       [done, first = text(first.body)](S3RestResponse next) {
                                           // Joining the bodies gives "12" only if the second
                                           // exchange ran after the first completed.
                                           done->set(first + text(next.body));
                                       });
                     });
    ASSERT_TRUE(done->wait());
    EXPECT_EQ(done->value(), "12");
    // After both exchanges the request reports 100%.
    EXPECT_EQ(percent(*request), 100.0);
}

}  // namespace
