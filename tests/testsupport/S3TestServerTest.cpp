// The test S3 server itself: that it really checks what it claims to check, and that its
// control calls do what they say. Requests are signed here by a small version 4 signer of
// the test's own, checked first against the published AWS examples.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <curl/curl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <string>
#include <thread>
#include <vector>

#include "support/S3TestServer.h"
#include "support/TestSupport.h"

using testsupport::S3Fault;
using testsupport::S3ServerTest;
using testsupport::S3TestServer;
using namespace std::chrono_literals;

namespace {

// ---- digests ----

std::string hex(const unsigned char* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

std::string digest(const EVP_MD* md, const std::string& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), out, &size, md, nullptr);
    return std::string(reinterpret_cast<char*>(out), size);
}

std::string sha256Hex(const std::string& data)
{
    const std::string d = digest(EVP_sha256(), data);
    return hex(reinterpret_cast<const unsigned char*>(d.data()), d.size());
}


std::string hmac(const std::string& key, const std::string& data, const EVP_MD* md = EVP_sha256())
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), out, &size);
    return std::string(reinterpret_cast<char*>(out), size);
}

std::string base64(const std::string& data)
{
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(size));
    return out;
}

// ---- a version 4 signer, the published algorithm and nothing more ----

std::string uriEncode(const std::string& text, bool encodeSlash)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || (c == '/' && !encodeSlash)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string encodedQuery(Pairs query)
{
    for (auto& [name, value] : query) {
        name = uriEncode(name, true);
        value = uriEncode(value, true);
    }
    std::sort(query.begin(), query.end());
    std::string text;
    for (const auto& [name, value] : query)
        text += (text.empty() ? "" : "&") + name + "=" + value;
    return text;
}

std::string lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct Signing {
    std::string method;
    std::string path;  // as sent
    Pairs query;       // decoded
    std::map<std::string, std::string> headers;  // lower-case names, every one signed
    std::string payloadHash;
    std::string accessKey;
    std::string secret;
    std::string region;
    std::string amzDate;  // yyyyMMddTHHmmssZ
};

std::string authorization(const Signing& s)
{
    std::string canonicalHeaders, signedHeaders;
    for (const auto& [name, value] : s.headers) {
        canonicalHeaders += name + ":" + value + "\n";
        signedHeaders += (signedHeaders.empty() ? "" : ";") + name;
    }
    const std::string canonicalRequest = s.method + "\n" + s.path + "\n" + encodedQuery(s.query) + "\n" +
                                         canonicalHeaders + "\n" + signedHeaders + "\n" + s.payloadHash;
    const std::string day = s.amzDate.substr(0, 8);
    const std::string scope = day + "/" + s.region + "/s3/aws4_request";
    const std::string stringToSign =
        "AWS4-HMAC-SHA256\n" + s.amzDate + "\n" + scope + "\n" + sha256Hex(canonicalRequest);
    const std::string key = hmac(hmac(hmac(hmac("AWS4" + s.secret, day), s.region), "s3"), "aws4_request");
    const std::string signature = hmac(key, stringToSign);
    return "AWS4-HMAC-SHA256 Credential=" + s.accessKey + "/" + scope + ",SignedHeaders=" + signedHeaders +
           ",Signature=" + hex(reinterpret_cast<const unsigned char*>(signature.data()), signature.size());
}

// ---- version 2: the published algorithm with the sub-resources this system sends ----

std::string authorizationV2(const std::string& method, const std::string& path, const Pairs& query,
                            const std::map<std::string, std::string>& headers, const std::string& secret)
{
    const auto header = [&](const std::string& name) {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    };
    std::string amzHeaders;
    for (const auto& [name, value] : headers)  // lower-case names, already sorted
        if (name.rfind("x-amz-", 0) == 0)
            amzHeaders += name + ":" + value + "\n";
    Pairs subresources;
    for (const auto& [name, value] : query)
        if (name == "acl" || name == "delete" || name == "location" || name == "uploads" || name == "uploadId" ||
            name == "partNumber")
            subresources.emplace_back(name, value);
    std::sort(subresources.begin(), subresources.end());
    std::string resource = path;
    for (const auto& [name, value] : subresources)
        resource += (resource == path ? "?" : "&") + name + (value.empty() ? "" : "=" + value);
    const std::string date = headers.count("x-amz-date") ? "" : header("date");
    const std::string stringToSign = method + "\n" + header("content-md5") + "\n" + header("content-type") + "\n" +
                                     date + "\n" + amzHeaders + resource;
    return "AWS " + S3TestServer::accessKeyId() + ":" + base64(hmac(secret, stringToSign, EVP_sha1()));
}

std::string nowUtc(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

std::string nowHttpDate()
{
    return nowUtc("%a, %d %b %Y %H:%M:%S GMT");
}

std::string nowAmzDate()
{
    return nowUtc("%Y%m%dT%H%M%SZ");
}

std::string md5Base64(const std::string& data)
{
    return base64(digest(EVP_md5(), data));
}

// ---- one request over libcurl ----

struct Request {
    Request(std::string method, std::string path, Pairs query = {}, std::map<std::string, std::string> headers = {},
            std::string body = {})
        : method(std::move(method)), path(std::move(path)), query(std::move(query)), headers(std::move(headers)),
          body(std::move(body))
    {
    }

    std::string method;
    std::string path;  // raw, exactly as it goes on the wire
    Pairs query;       // decoded
    std::map<std::string, std::string> headers;  // extra headers, signed too
    std::string body;
    bool sign = true;
    int signVersion = 4;      // or 2
    bool dateHeader = false;  // version 2: the time in Date rather than x-amz-date
    std::string secret = S3TestServer::secretAccessKey();
    std::string host;  // default "127.0.0.1:<port>"; any name connects to the server
    std::optional<std::string> payloadHash;  // default: the body's
};

struct Response {
    CURLcode result = CURLE_OK;
    long status = 0;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;

    std::string header(const std::string& name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

std::string element(const std::string& xml, const std::string& name)
{
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const auto begin = xml.find(open);
    if (begin == std::string::npos)
        return {};
    const auto end = xml.find(close, begin);
    return end == std::string::npos ? std::string{} : xml.substr(begin + open.size(), end - begin - open.size());
}

std::vector<std::string> elements(const std::string& xml, const std::string& open, const std::string& close)
{
    std::vector<std::string> found;
    for (auto at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const auto end = xml.find(close, at);
        found.push_back(xml.substr(at + open.size(), end - at - open.size()));
    }
    return found;
}

size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t collectHeader(char* data, size_t size, size_t count, void* target)
{
    const std::string line(data, size * count);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        auto value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of("\r\n ") + 1);
        (*static_cast<std::map<std::string, std::string>*>(target))[lower(line.substr(0, colon))] = value;
    }
    return size * count;
}

// The header lines of a request: signed ones from `signedAs`, sent as `request` says.
std::vector<std::string> headerLines(const S3TestServer& server, const Request& request, const Request& signedAs)
{
    const std::string host = request.host.empty() ? "127.0.0.1:" + std::to_string(server.port()) : request.host;
    std::map<std::string, std::string> headers;
    for (const auto& [name, value] : request.headers)
        headers[lower(name)] = value;
    std::vector<std::string> lines{"Host: " + host, "Expect:", "Accept:"};
    if (!headers.count("content-type"))
        lines.push_back("Content-Type:");
    if (request.sign && request.signVersion == 2) {
        std::map<std::string, std::string> signedHeaders;
        for (const auto& [name, value] : signedAs.headers)
            signedHeaders[lower(name)] = value;
        if (request.dateHeader) {
            headers["date"] = signedHeaders["date"] = nowHttpDate();
        } else {
            headers["x-amz-date"] = signedHeaders["x-amz-date"] = nowAmzDate();
        }
        lines.push_back("Authorization: " +
                        authorizationV2(signedAs.method, signedAs.path, signedAs.query, signedHeaders, signedAs.secret));
    } else if (request.sign) {
        const std::string amzDate = nowAmzDate();
        const std::string payloadHash = request.payloadHash.value_or(sha256Hex(request.body));
        headers["host"] = host;
        headers["x-amz-date"] = amzDate;
        headers["x-amz-content-sha256"] = payloadHash;
        Signing signing{signedAs.method, signedAs.path, signedAs.query, {}, payloadHash,
                        S3TestServer::accessKeyId(), signedAs.secret, "us-east-1", amzDate};
        for (const auto& [name, value] : signedAs.headers)
            signing.headers[lower(name)] = value;
        signing.headers["host"] = host;
        signing.headers["x-amz-date"] = amzDate;
        signing.headers["x-amz-content-sha256"] = payloadHash;
        lines.push_back("Authorization: " + authorization(signing));
    }
    for (const auto& [name, value] : headers) {
        if (name != "host")
            lines.push_back(name + ": " + value);
    }
    return lines;
}

Response perform(const S3TestServer& server, const Request& request, const std::vector<std::string>& lines,
                 std::function<size_t(char*, size_t)> sink = {})
{
    Response response;
    CURL* curl = curl_easy_init();
    std::string url = server.baseUrl() + request.path;
    if (!request.query.empty())
        url += "?" + encodedQuery(request.query);
    curl_slist* list = nullptr;
    for (const auto& line : lines)
        list = curl_slist_append(list, line.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);  // "/../" must reach the server as written
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    if (request.method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (!request.body.empty() || request.method == "PUT" || request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);
    if (sink) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* target) {
            return (*static_cast<std::function<size_t(char*, size_t)>*>(target))(data, size * count);
        });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    } else {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    }
    response.result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return response;
}

Response send(const S3TestServer& server, const Request& request)
{
    return perform(server, request, headerLines(server, request, request));
}

// A 403 with an S3 error document of `code`, as `contentType` when given.
S3Fault errorFault(const std::string& method, const std::string& pathPattern, int nth, const std::string& code,
                   const std::string& contentType = {})
{
    S3Fault fault;
    fault.method = method;
    fault.pathPattern = pathPattern;
    fault.nth = nth;
    fault.status = 403;
    fault.code = code;
    fault.contentType = contentType;
    return fault;
}

std::string errorCode(const Response& response)
{
    return element(response.body, "Code");
}

// ---- the signer against the published examples ----

TEST(S3TestSigner, MatchesThePublishedExamples)
{
    const std::string emptyHash = sha256Hex("");
    const std::string host = "examplebucket.s3.amazonaws.com";
    struct Case {
        const char* name;
        Signing signing;
        const char* signature;
    };
    const Case cases[] = {
        {"get object with range",
         {"GET", "/test.txt", {}, {{"host", host}, {"range", "bytes=0-9"}, {"x-amz-content-sha256", emptyHash},
          {"x-amz-date", "20130524T000000Z"}}, emptyHash, "", "", "", ""},
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"put object",
         {"PUT", "/test%24file.text", {}, {{"date", "Fri, 24 May 2013 00:00:00 GMT"}, {"host", host},
          {"x-amz-content-sha256", sha256Hex("Welcome to Amazon S3.")}, {"x-amz-date", "20130524T000000Z"},
          {"x-amz-storage-class", "REDUCED_REDUNDANCY"}}, sha256Hex("Welcome to Amazon S3."), "", "", "", ""},
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
        {"bucket lifecycle",
         {"GET", "/", {{"lifecycle", ""}}, {{"host", host}, {"x-amz-content-sha256", emptyHash},
          {"x-amz-date", "20130524T000000Z"}}, emptyHash, "", "", "", ""},
         "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        {"list objects",
         {"GET", "/", {{"max-keys", "2"}, {"prefix", "J"}}, {{"host", host}, {"x-amz-content-sha256", emptyHash},
          {"x-amz-date", "20130524T000000Z"}}, emptyHash, "", "", "", ""},
         "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    };
    for (Case c : cases) {
        c.signing.accessKey = "AKIAIOSFODNN7EXAMPLE";
        c.signing.secret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
        c.signing.region = "us-east-1";
        c.signing.amzDate = "20130524T000000Z";
        const std::string value = authorization(c.signing);
        EXPECT_EQ(value.substr(value.find("Signature=") + 10), c.signature) << c.name;
    }
}

// ---- the server ----

using S3TestServerTest = S3ServerTest;

TEST_F(S3TestServerTest, StoresAndReturnsAnObjectSignedWithVersion4)
{
    const std::string path = "/" + bucket + "/notes/hello.txt";
    const Response put = send(server(), {"PUT", path, {}, {{"Content-Type", "text/plain"}}, "hello, world"});
    ASSERT_EQ(put.status, 200) << put.body;
    EXPECT_EQ(put.header("etag"), "\"" + hex(reinterpret_cast<const unsigned char*>(digest(EVP_md5(), "hello, world").data()), 16) + "\"");
    EXPECT_FALSE(put.header("x-amz-request-id").empty());

    const Response get = send(server(), {"GET", path});
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.body, "hello, world");
    EXPECT_EQ(get.header("content-type"), "text/plain");

    // A regional host name of the "localhost" service is still path-style, not a bucket.
    Request regional{"GET", path};
    regional.host = "s3-ap-northeast-1.localhost:" + std::to_string(server().port());
    const Response viaRegion = send(server(), regional);
    EXPECT_EQ(viaRegion.status, 200) << viaRegion.body;
    EXPECT_EQ(viaRegion.body, "hello, world");
}

TEST_F(S3TestServerTest, RefusesRequestsWhoseSignatureDoesNotMatch)
{
    ASSERT_TRUE(server().putObject(bucket, "k1", "one"));
    ASSERT_TRUE(server().putObject(bucket, "k2", "two"));
    const std::string k1 = "/" + bucket + "/k1";
    const std::string k2 = "/" + bucket + "/k2";
    struct Case {
        const char* name;
        Request sent;
        Request signedAs;
        const char* code;
    };
    Request wrongSecret{"GET", k1};
    wrongSecret.secret = "NOT-THE-SECRET";
    Request unsignedHeader{"GET", k1};
    const Case cases[] = {
        {"correct", {"GET", k1}, {"GET", k1}, ""},
        {"wrong secret", wrongSecret, wrongSecret, "SignatureDoesNotMatch"},
        {"other path", {"GET", k2}, {"GET", k1}, "SignatureDoesNotMatch"},
        {"other query", {"GET", "/" + bucket, {{"prefix", "k2"}}}, {"GET", "/" + bucket, {{"prefix", "k1"}}},
         "SignatureDoesNotMatch"},
        {"other header value", {"GET", k1, {}, {{"x-amz-meta-a", "2"}}}, {"GET", k1, {}, {{"x-amz-meta-a", "1"}}},
         "SignatureDoesNotMatch"},
        {"other method", {"DELETE", k1}, {"GET", k1}, "SignatureDoesNotMatch"},
        {"unsigned amz header", {"GET", k1, {}, {{"x-amz-meta-a", "1"}}}, {"GET", k1}, "AccessDenied"},
        {"no signature", [&] { Request r{"GET", k1}; r.sign = false; return r; }(), {"GET", k1}, "AccessDenied"},
    };
    for (const Case& c : cases) {
        const Response response = perform(server(), c.sent, headerLines(server(), c.sent, c.signedAs));
        if (std::string(c.code).empty()) {
            EXPECT_EQ(response.status, 200) << c.name << ": " << response.body;
            continue;
        }
        EXPECT_EQ(response.status, 403) << c.name;
        EXPECT_EQ(errorCode(response), c.code) << c.name << ": " << response.body;
        EXPECT_EQ(response.header("content-type"), "application/xml") << c.name;
        const std::string requestId = element(response.body, "RequestId");
        EXPECT_FALSE(requestId.empty()) << c.name;
        EXPECT_EQ(requestId, response.header("x-amz-request-id")) << c.name;
    }
    // Nothing was deleted by the refused DELETE.
    EXPECT_EQ(send(server(), {"GET", k1}).body, "one");
}

TEST_F(S3TestServerTest, ChecksTheBodyDigests)
{
    const std::string body = "payload";
    struct Case {
        const char* name;
        std::map<std::string, std::string> headers;
        std::optional<std::string> payloadHash;
        long status;
        const char* code;
    };
    const Case cases[] = {
        {"right Content-MD5", {{"Content-MD5", md5Base64(body)}}, std::nullopt, 200, ""},
        {"wrong Content-MD5", {{"Content-MD5", md5Base64("other")}}, std::nullopt, 400, "BadDigest"},
        {"Content-MD5 not a digest", {{"Content-MD5", "not-base64"}}, std::nullopt, 400, "InvalidDigest"},
        {"payload hash of another body", {}, sha256Hex("other"), 400, "XAmzContentSHA256Mismatch"},
        {"unsigned payload", {}, "UNSIGNED-PAYLOAD", 200, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        Request request{"PUT", "/" + bucket + "/digest" + std::to_string(++n), {}, c.headers, body};
        request.payloadHash = c.payloadHash;
        const Response response = send(server(), request);
        EXPECT_EQ(response.status, c.status) << c.name << ": " << response.body;
        EXPECT_EQ(errorCode(response), c.code) << c.name;
        const Response get = send(server(), {"GET", request.path});
        EXPECT_EQ(get.status, c.status == 200 ? 200 : 404) << c.name << ": a refused PUT stores nothing";
    }

    // A multiple delete must carry Content-MD5.
    const std::string list = "<Delete><Object><Key>digest1</Key></Object></Delete>";
    const Response bare = send(server(), {"POST", "/" + bucket, {{"delete", ""}}, {}, list});
    EXPECT_EQ(bare.status, 400);
    EXPECT_EQ(errorCode(bare), "InvalidRequest");
    const Response deleted = send(server(), {"POST", "/" + bucket, {{"delete", ""}}, {{"Content-MD5", md5Base64(list)}}, list});
    EXPECT_EQ(deleted.status, 200) << deleted.body;
    EXPECT_EQ(elements(deleted.body, "<Deleted><Key>", "</Key>"), std::vector<std::string>{"digest1"});
    EXPECT_EQ(send(server(), {"GET", "/" + bucket + "/digest1"}).status, 404);
}

TEST_F(S3TestServerTest, AbortsMultipartUploadsAndRecordsThem)
{
    const std::string path = "/" + bucket + "/big.bin";
    const Response initiate = send(server(), {"POST", path, {{"uploads", ""}}});
    ASSERT_EQ(initiate.status, 200) << initiate.body;
    const std::string uploadId = element(initiate.body, "UploadId");
    ASSERT_FALSE(uploadId.empty());
    const Response part = send(server(), {"PUT", path, {{"partNumber", "1"}, {"uploadId", uploadId}}, {}, "part one"});
    ASSERT_EQ(part.status, 200) << part.body;

    const Response abort = send(server(), {"DELETE", path, {{"uploadId", uploadId}}});
    EXPECT_EQ(abort.status, 204) << abort.body;
    const auto aborts = server().aborts();
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0].bucket, bucket);
    EXPECT_EQ(aborts[0].key, "big.bin");
    EXPECT_EQ(aborts[0].uploadId, uploadId);

    // Once aborted, the upload id is unknown to every multipart request.
    const Response again = send(server(), {"DELETE", path, {{"uploadId", uploadId}}});
    EXPECT_EQ(again.status, 404);
    EXPECT_EQ(errorCode(again), "NoSuchUpload");
    const Response late = send(server(), {"PUT", path, {{"partNumber", "2"}, {"uploadId", uploadId}}, {}, "late"});
    EXPECT_EQ(errorCode(late), "NoSuchUpload");
    EXPECT_EQ(server().aborts().size(), 1u);
}

TEST_F(S3TestServerTest, ChecksThePartsOfACompletedUpload)
{
    const std::string path = "/" + bucket + "/joined.bin";
    const Response initiate = send(server(), {"POST", path, {{"uploads", ""}}});
    const std::string uploadId = element(initiate.body, "UploadId");
    ASSERT_FALSE(uploadId.empty()) << initiate.body;
    std::vector<std::string> etags;
    for (const std::string data : {"first", "second"}) {
        const std::string number = std::to_string(etags.size() + 1);
        const Response part = send(server(), {"PUT", path, {{"partNumber", number}, {"uploadId", uploadId}}, {}, data});
        ASSERT_EQ(part.status, 200) << part.body;
        etags.push_back(part.header("etag"));
    }
    const auto completion = [&](const std::vector<std::pair<int, std::string>>& parts) {
        std::string xml = "<CompleteMultipartUpload>";
        for (const auto& [number, etag] : parts)
            xml += "<Part><PartNumber>" + std::to_string(number) + "</PartNumber><ETag>" + etag + "</ETag></Part>";
        return xml + "</CompleteMultipartUpload>";
    };
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> parts;
        long status;
        const char* code;
    };
    const Case cases[] = {
        {"unknown ETag", {{1, "\"0123456789abcdef0123456789abcdef\""}}, 400, "InvalidPart"},
        {"parts out of order", {{2, etags[1]}, {1, etags[0]}}, 400, "InvalidPartOrder"},
        {"a small part before the last", {{1, etags[0]}, {2, etags[1]}}, 400, "EntityTooSmall"},
        {"the first part alone", {{1, etags[0]}}, 200, ""},
    };
    Response joined;
    for (const Case& c : cases) {
        const Response response = send(server(), {"POST", path, {{"uploadId", uploadId}},
                                                  {{"Content-Type", "application/xml"}}, completion(c.parts)});
        EXPECT_EQ(response.status, c.status) << c.name << ": " << response.body;
        EXPECT_EQ(errorCode(response), c.code) << c.name;
        if (response.status == 200)
            joined = response;
    }
    EXPECT_EQ(send(server(), {"GET", path}).body, "first");
    // S3's ETag of a joined object: the MD5 of the parts' binary MD5s, "-", the part count.
    const std::string partsMd5 = digest(EVP_md5(), digest(EVP_md5(), "first"));
    const std::string etag = hex(reinterpret_cast<const unsigned char*>(partsMd5.data()), 16) + "-1";
    EXPECT_EQ(element(joined.body, "ETag"), "&quot;" + etag + "&quot;") << joined.body;
    EXPECT_EQ(send(server(), {"HEAD", path}).header("etag"), "\"" + etag + "\"");
    EXPECT_EQ(element(send(server(), {"GET", "/" + bucket, {{"prefix", "joined"}}}).body, "ETag"),
              "&quot;" + etag + "&quot;");
    const Response unknown = send(server(), {"POST", path, {{"uploadId", uploadId}}, {}, completion({{1, etags[0]}})});
    EXPECT_EQ(errorCode(unknown), "NoSuchUpload");
}

TEST_F(S3TestServerTest, KeepsObjectAcls)
{
    const std::string path = "/" + bucket + "/shared.txt";
    ASSERT_EQ(send(server(), {"PUT", path, {}, {}, "public soon"}).status, 200);
    Request anonymous{"GET", path};
    anonymous.sign = false;

    const Response initial = send(server(), {"GET", path, {{"acl", ""}}});
    ASSERT_EQ(initial.status, 200) << initial.body;
    const std::string owner = element(element(initial.body, "Owner"), "ID");
    ASSERT_FALSE(owner.empty());
    EXPECT_EQ(elements(initial.body, "<Permission>", "</Permission>"), std::vector<std::string>{"FULL_CONTROL"});
    EXPECT_EQ(errorCode(send(server(), anonymous)), "AccessDenied");

    const std::string publicRead =
        "<AccessControlPolicy><Owner><ID>" + owner + "</ID><DisplayName>S3rver</DisplayName></Owner>"
        "<AccessControlList>"
        "<Grant><Grantee xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"CanonicalUser\">"
        "<ID>" + owner + "</ID><DisplayName>me &amp; co</DisplayName></Grantee><Permission>FULL_CONTROL</Permission></Grant>"
        "<Grant><Grantee xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"Group\">"
        "<URI>http://acs.amazonaws.com/groups/global/AllUsers</URI></Grantee><Permission>READ</Permission></Grant>"
        "</AccessControlList></AccessControlPolicy>";
    const Response set = send(server(), {"PUT", path, {{"acl", ""}}, {{"Content-Type", "application/xml"}}, publicRead});
    ASSERT_EQ(set.status, 200) << set.body;
    const Response read = send(server(), {"GET", path, {{"acl", ""}}});
    EXPECT_EQ(elements(read.body, "<Permission>", "</Permission>"), (std::vector<std::string>{"FULL_CONTROL", "READ"}));
    EXPECT_NE(read.body.find("xsi:type=\"Group\"><URI>http://acs.amazonaws.com/groups/global/AllUsers</URI>"),
              std::string::npos) << read.body;
    EXPECT_NE(read.body.find("<DisplayName>me &amp; co</DisplayName>"), std::string::npos) << read.body;
    const Response publicGet = send(server(), anonymous);
    EXPECT_EQ(publicGet.status, 200);
    EXPECT_EQ(publicGet.body, "public soon");

    // A permission in the wrong letter case is not an ACL.
    std::string lowerCase = publicRead;
    lowerCase.replace(lowerCase.find("<Permission>READ"), 16, "<Permission>read");
    EXPECT_EQ(errorCode(send(server(), {"PUT", path, {{"acl", ""}}, {}, lowerCase})), "MalformedACLError");

    ASSERT_EQ(send(server(), {"PUT", path, {{"acl", ""}}, {{"x-amz-acl", "private"}}}).status, 200);
    EXPECT_EQ(errorCode(send(server(), anonymous)), "AccessDenied");
    EXPECT_EQ(errorCode(send(server(), {"GET", "/" + bucket + "/missing", {{"acl", ""}}})), "NoSuchKey");
}

TEST_F(S3TestServerTest, ListsInKeyOrderWithinThePageSizeCap)
{
    // "-" and "." sort before "/": a folder walk would list a/x first.
    for (const std::string key : {"a/x", "a/y", "a-b", "a.txt", "b"})
        ASSERT_TRUE(server().putObject(bucket, key, key));
    ASSERT_TRUE(server().setPageSize(2));
    struct Case {
        const char* name;
        std::string delimiter;
        std::vector<std::string> entries;
        int pages;
    };
    const Case cases[] = {
        {"flat", "", {"a-b", "a.txt", "a/x", "a/y", "b"}, 3},
        {"one level", "/", {"a-b", "a.txt", "a/", "b"}, 2},  // a/ counts as one entry
    };
    for (const Case& c : cases) {
        std::vector<std::string> entries;
        std::string marker;
        int pages = 0;
        for (bool more = true; more && pages < 10; ++pages) {
            Pairs query{{"prefix", ""}, {"marker", marker}};
            if (!c.delimiter.empty())
                query.emplace_back("delimiter", c.delimiter);
            const Response page = send(server(), {"GET", "/" + bucket, query});
            ASSERT_EQ(page.status, 200) << c.name << ": " << page.body;
            EXPECT_EQ(element(page.body, "MaxKeys"), "2") << c.name;
            const auto keys = elements(page.body, "<Key>", "</Key>");
            const auto prefixes = elements(page.body, "<CommonPrefixes><Prefix>", "</Prefix>");
            EXPECT_LE(keys.size() + prefixes.size(), 2u) << c.name;
            entries.insert(entries.end(), keys.begin(), keys.end());
            entries.insert(entries.end(), prefixes.begin(), prefixes.end());
            more = element(page.body, "IsTruncated") == "true";
            marker = c.delimiter.empty() ? keys.back() : element(page.body, "NextMarker");
        }
        // Within a page S3 interleaves keys and prefixes in key order; here they come apart.
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, c.entries) << c.name;
        EXPECT_EQ(pages, c.pages) << c.name;
    }
    ASSERT_TRUE(server().setPageSize(0));
    const Response whole = send(server(), {"GET", "/" + bucket, {{"prefix", ""}}});
    EXPECT_EQ(elements(whole.body, "<Key>", "</Key>").size(), 5u);
    EXPECT_NE(whole.body.find("<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"), std::string::npos);
}

TEST_F(S3TestServerTest, PagesAtAThousandKeysWithoutACap)
{
    std::vector<std::pair<std::string, std::string>> objects;
    for (int i = 0; i < 1001; ++i)
        objects.emplace_back("many/" + std::to_string(10000 + i), "x");
    ASSERT_TRUE(server().putObjects(bucket, objects));
    const Response first = send(server(), {"GET", "/" + bucket, {{"prefix", "many/"}}});
    const auto keys = elements(first.body, "<Key>", "</Key>");
    ASSERT_EQ(keys.size(), 1000u) << first.body.substr(0, 300);
    EXPECT_EQ(element(first.body, "IsTruncated"), "true");
    const Response second = send(server(), {"GET", "/" + bucket, {{"prefix", "many/"}, {"marker", keys.back()}}});
    EXPECT_EQ(elements(second.body, "<Key>", "</Key>"), std::vector<std::string>{"many/11000"});
    EXPECT_EQ(element(second.body, "IsTruncated"), "false");
}

TEST_F(S3TestServerTest, ListsAnObjectStoredWithAModificationTimeAsModifiedThen)
{
    ASSERT_TRUE(server().putObjectModified(bucket, "dated", "x", 1609459200));  // 2021-01-01 00:00:00 UTC
    ASSERT_TRUE(server().putObjects(bucket, {{"undated", "y"}}));
    const Response listing = send(server(), {"GET", "/" + bucket, {{"prefix", ""}}});
    const auto dates = elements(listing.body, "<LastModified>", "</LastModified>");
    ASSERT_EQ(dates.size(), 2u) << listing.body;
    EXPECT_EQ(dates[0].substr(0, 19), "2021-01-01T00:00:00");
    EXPECT_NE(dates[1].substr(0, 4), "2021");
}

TEST_F(S3TestServerTest, AnswersTheBucketLocation)
{
    const auto location = [&](const std::string& name) {
        const Response response = send(server(), {"GET", "/" + name, {{"location", ""}}});
        EXPECT_EQ(response.status, 200) << response.body;
        const std::string open = "<LocationConstraint xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">";
        const auto begin = response.body.find(open);
        const auto end = response.body.find("</LocationConstraint>");
        if (begin == std::string::npos || end == std::string::npos)
            return std::string("(none)");
        return response.body.substr(begin + open.size(), end - begin - open.size());
    };
    EXPECT_EQ(location(bucket), "");
    ASSERT_TRUE(server().setBucketRegion(bucket, "ap-northeast-1"));
    EXPECT_EQ(location(bucket), "ap-northeast-1");

    const std::string created = S3TestServer::uniqueBucketName("made");
    const Response create = send(server(), {"PUT", "/" + created, {}, {},
        "<CreateBucketConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
        "<LocationConstraint>eu-west-1</LocationConstraint></CreateBucketConfiguration>"});
    ASSERT_EQ(create.status, 200) << create.body;
    EXPECT_EQ(location(created), "eu-west-1");
    EXPECT_EQ(errorCode(send(server(), {"GET", "/no-such-bucket-here", {{"location", ""}}})), "NoSuchBucket");

    // Amazon S3 refuses us-east-1 as a constraint: that region is the absence of one.
    const std::string east = S3TestServer::uniqueBucketName("east");
    const Response refused = send(server(), {"PUT", "/" + east, {}, {},
        "<CreateBucketConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
        "<LocationConstraint>us-east-1</LocationConstraint></CreateBucketConfiguration>"});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(errorCode(refused), "InvalidLocationConstraint");
    EXPECT_EQ(errorCode(send(server(), {"GET", "/" + east, {{"location", ""}}})), "NoSuchBucket");
}

TEST_F(S3TestServerTest, FaultRulesFireOnTheNthMatchingRequestOnly)
{
    struct Case {
        const char* name;
        std::function<int(const std::string& pathPattern)> add;
        std::function<void(const Response&)> check;
    };
    const Case cases[] = {
        {"error status",
         [&](const std::string& p) { return server().failNth("GET", p, 2, 503, "SlowDown", "Reduce your request rate."); },
         [](const Response& r) {
             EXPECT_EQ(r.status, 503);
             EXPECT_EQ(errorCode(r), "SlowDown");
             EXPECT_EQ(element(r.body, "Message"), "Reduce your request rate.");
             EXPECT_FALSE(element(r.body, "RequestId").empty());
         }},
        {"error body on 200",
         [&](const std::string& p) { return server().errorBodyOn200("GET", p, 2, "InternalError"); },
         [](const Response& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(errorCode(r), "InternalError");
         }},
        {"error as text/xml",
         [&](const std::string& p) {
             return server().addFault(errorFault("GET", p, 2, "AccessDenied", "text/xml"));
         },
         [](const Response& r) {
             EXPECT_EQ(r.status, 403);
             EXPECT_EQ(r.header("content-type"), "text/xml");
             EXPECT_EQ(errorCode(r), "AccessDenied");
         }},
        {"error with a charset",
         [&](const std::string& p) {
             return server().addFault(
                 errorFault("GET", p, 2, "SignatureDoesNotMatch", "application/xml; charset=utf-8"));
         },
         [](const Response& r) {
             EXPECT_EQ(r.status, 403);
             EXPECT_EQ(r.header("content-type"), "application/xml; charset=utf-8");
             EXPECT_EQ(errorCode(r), "SignatureDoesNotMatch");
         }},
        {"verbatim answer",
         [&](const std::string& p) { return server().respondNth("GET", p, 2, 299, "text/plain", "odd"); },
         [](const Response& r) {
             EXPECT_EQ(r.status, 299);
             EXPECT_EQ(r.header("content-type"), "text/plain");
             EXPECT_EQ(r.body, "odd");
         }},
        {"no Date header",
         [&](const std::string& p) { return server().dropDate("GET", p, 2); },
         [](const Response& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(r.body, "data");
             EXPECT_EQ(r.headers.count("date"), 0u);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = "fault" + std::to_string(++n);
        ASSERT_TRUE(server().putObject(bucket, key, "data"));
        const std::string path = "/" + bucket + "/" + key;
        ASSERT_TRUE(server().clearLog());
        const int id = c.add("^" + path + "$");
        ASSERT_GT(id, 0);
        // Another method on the same path does not count.
        EXPECT_EQ(send(server(), {"HEAD", path}).status, 200);
        for (int i = 1; i <= 3; ++i) {
            const Response response = send(server(), {"GET", path});
            if (i == 2) {
                c.check(response);
                continue;
            }
            EXPECT_EQ(response.status, 200) << "request " << i;
            EXPECT_EQ(response.body, "data") << "request " << i;
            EXPECT_EQ(response.headers.count("date"), 1u) << "request " << i;
        }
        const auto log = server().requestLog();
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[0].fault, 0);
        EXPECT_EQ(log[1].fault, 0);
        EXPECT_EQ(log[2].fault, id);
        EXPECT_EQ(log[3].fault, 0);
        ASSERT_TRUE(server().clearFaults());
    }
}

TEST_F(S3TestServerTest, StallsAnAnswerAfterSomeBytesUntilReleased)
{
    const std::string data(1000, 'x');
    ASSERT_TRUE(server().putObject(bucket, "slow.bin", data));
    const std::string path = "/" + bucket + "/slow.bin";
    ASSERT_GT(server().stall("GET", "^" + path + "$", 1, 100), 0);

    std::atomic<size_t> received{0};
    Response response;
    const Request request{"GET", path};
    const auto lines = headerLines(server(), request, request);
    std::thread client([&] {
        response = perform(server(), request, lines, [&](char*, size_t size) {
            received += size;
            return size;
        });
    });
    const bool arrived = testsupport::pumpUntil([&] { return received >= 100; }, 30s);
    // Only what was asked for came; the rest never does until the connection is dropped.
    ASSERT_TRUE(server().clearFaults());
    client.join();
    EXPECT_TRUE(arrived);
    EXPECT_EQ(received, 100u);
    EXPECT_EQ(response.status, 200);
    EXPECT_NE(response.result, CURLE_OK);
}

TEST_F(S3TestServerTest, ReleaseFinishesAStalledAnswer)
{
    const std::string data(1000, 'x');
    ASSERT_TRUE(server().putObject(bucket, "held.bin", data));
    const std::string path = "/" + bucket + "/held.bin";
    // -1 holds the head too; 100 sends part of the body first.
    for (const long long after : {-1LL, 100LL}) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(server().clearLog());
        ASSERT_GT(server().stall("GET", "^" + path + "$", 1, after), 0);
        std::atomic<bool> done{false};
        Response response;
        const Request request{"GET", path};
        const auto lines = headerLines(server(), request, request);
        std::thread client([&] {
            response = perform(server(), request, lines);
            done = true;
        });
        // The server has carried the request out and holds the answer.
        EXPECT_TRUE(testsupport::pumpUntil([&] {
            const auto log = server().requestLog();
            return log.size() == 1 && log[0].status == 200;
        }, 30s));
        EXPECT_FALSE(done);
        ASSERT_TRUE(server().releaseStalls());
        client.join();
        EXPECT_EQ(response.result, CURLE_OK);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, data);
        ASSERT_TRUE(server().clearFaults());
    }
}

TEST_F(S3TestServerTest, CutsAnAnswerAfterSomeBytes)
{
    ASSERT_TRUE(server().putObject(bucket, "cut.bin", std::string(100000, 'x')));
    const std::string path = "/" + bucket + "/cut.bin";
    ASSERT_GT(server().cut("GET", "^" + path + "$", 1, 40000), 0);
    size_t received = 0;
    const Request request{"GET", path};
    const Response response = perform(server(), request, headerLines(server(), request, request), [&](char*, size_t size) {
        received += size;
        return size;
    });
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(received, 40000u);
    EXPECT_NE(response.result, CURLE_OK);
    // The next request is answered whole.
    EXPECT_EQ(send(server(), request).body.size(), 100000u);
}

TEST_F(S3TestServerTest, AnswersAnErrorBeforeReadingTheBody)
{
    const std::string path = "/" + bucket + "/early.bin";
    S3Fault fault = errorFault("PUT", "^" + path + "$", 1, "AccessDenied");
    fault.action = S3Fault::Action::errorUnread;
    ASSERT_GT(server().addFault(fault), 0);
    const Response response = send(server(), {"PUT", path, {}, {}, std::string(8 << 20, 'z')});
    // The client sees the answer or, while still sending, the closed connection.
    if (response.status != 0) {
        EXPECT_EQ(response.status, 403);
        EXPECT_EQ(errorCode(response), "AccessDenied");
    }
    const auto log = server().requestLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().status, 403);
    EXPECT_EQ(log.back().bodySize, 0u);
    EXPECT_EQ(errorCode(send(server(), {"GET", path})), "NoSuchKey");
}

TEST_F(S3TestServerTest, RefusesAPathNotInS3sEncoding)
{
    const std::string name = "/" + bucket + "/e%CC%81.txt";  // "e" and a combining acute accent
    ASSERT_EQ(send(server(), {"PUT", name, {}, {}, "accent"}).status, 200);
    struct Case {
        const char* name;
        std::string path;
        int signVersion;
        long status;
    };
    const Case cases[] = {
        {"canonical", name, 4, 200},
        {"canonical, version 2", name, 2, 200},
        {"e spelt %65", "/" + bucket + "/%65%CC%81.txt", 4, 403},
        {"e spelt %65, version 2", "/" + bucket + "/%65%CC%81.txt", 2, 403},
        {"lower-case hex", "/" + bucket + "/e%cc%81.txt", 4, 403},
        {"slash spelt %2F", "/" + bucket + "/a%2Fb", 4, 403},
    };
    for (const Case& c : cases) {
        Request request{"GET", c.path};
        request.signVersion = c.signVersion;
        const Response response = send(server(), request);
        EXPECT_EQ(response.status, c.status) << c.name << ": " << response.body;
        if (c.status == 200)
            EXPECT_EQ(response.body, "accent") << c.name;
        else
            EXPECT_EQ(errorCode(response), "SignatureDoesNotMatch") << c.name;
    }
    // Refused, yet logged as sent.
    const auto log = server().requestLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const auto& r) { return r.path == "/" + bucket + "/a%2Fb"; }));
}

TEST_F(S3TestServerTest, ChecksVersion2SignaturesOfEveryRequest)
{
    ASSERT_TRUE(server().putObject(bucket, "dir/a.txt", "a"));
    ASSERT_TRUE(server().putObject(bucket, "dir/b.txt", "b"));
    const std::string list = "<Delete><Object><Key>dir/a.txt</Key></Object><Object><Key>dir/b.txt</Key></Object></Delete>";
    const std::string key = "/" + bucket + "/dir/a.txt";
    const Response initiate = send(server(), {"POST", "/" + bucket + "/big", {{"uploads", ""}}});
    const std::string uploadId = element(initiate.body, "UploadId");
    ASSERT_FALSE(uploadId.empty()) << initiate.body;
    struct Case {
        const char* name;
        Request request;
        long status;
    };
    const auto v2 = [](Request request, bool dateHeader = false) {
        request.signVersion = 2;
        request.dateHeader = dateHeader;
        return request;
    };
    const Case cases[] = {
        {"get object", v2({"GET", key}), 200},
        {"get object, time as Date", v2({"GET", key}, true), 200},
        {"listing", v2({"GET", "/" + bucket, {{"prefix", "dir/"}, {"delimiter", "/"}}}), 200},
        {"location", v2({"GET", "/" + bucket, {{"location", ""}}}), 200},
        {"object acl", v2({"GET", key, {{"acl", ""}}}), 200},
        {"put object", v2({"PUT", "/" + bucket + "/dir/c.txt", {}, {{"Content-Type", "text/plain"}}, "c"}), 200},
        {"abort", v2({"DELETE", "/" + bucket + "/big", {{"uploadId", uploadId}}}), 204},
        {"folder delete", v2({"POST", "/" + bucket + "/", {{"delete", ""}}, {{"Content-MD5", md5Base64(list)}}, list}),
         200},
    };
    for (const Case& c : cases) {
        Request wrong = c.request;
        wrong.secret = "NOT-THE-SECRET";
        const Response refused = send(server(), wrong);
        EXPECT_EQ(refused.status, 403) << c.name << ": " << refused.body;
        EXPECT_EQ(errorCode(refused), "SignatureDoesNotMatch") << c.name;

        const Response response = send(server(), c.request);
        EXPECT_EQ(response.status, c.status) << c.name << ": " << response.body;
    }
    EXPECT_EQ(errorCode(send(server(), {"GET", key})), "NoSuchKey");
    EXPECT_EQ(server().aborts().size(), 1u);
}

TEST_F(S3TestServerTest, StallsARequestBodyUnread)
{
    const std::string path = "/" + bucket + "/never.bin";
    ASSERT_GT(server().stallRequest("PUT", "^" + path + "$"), 0);
    Response response;
    const Request request{"PUT", path, {}, {}, std::string(1000, 'y')};
    std::thread client([&] { response = send(server(), request); });
    std::optional<testsupport::S3LogRecord> seen;
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        for (const auto& record : server().requestLog()) {
            if (record.method == "PUT" && record.path == path)
                seen = record;
        }
        return seen.has_value();
    }, 30s));
    ASSERT_TRUE(server().clearFaults());
    client.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->status, 0);
    EXPECT_EQ(seen->bodySize, 0u);
    EXPECT_NE(response.result, CURLE_OK);
    EXPECT_EQ(errorCode(send(server(), {"GET", path})), "NoSuchKey");
}

TEST_F(S3TestServerTest, LogsTheRequestAsSentOnTheWire)
{
    ASSERT_TRUE(server().clearLog());
    const std::string path = "/" + bucket + "/dir/name/../x%20y.txt";
    const Response put = send(server(), {"PUT", path, {{"tag", "a/b c"}}, {{"x-amz-meta-colour", "blue"}}, "raw"});
    EXPECT_EQ(put.status, 200) << put.body;

    const auto log = server().requestLog();
    ASSERT_EQ(log.size(), 1u);
    const auto& record = log[0];
    EXPECT_EQ(record.method, "PUT");
    EXPECT_EQ(record.host, "127.0.0.1:" + std::to_string(server().port()));
    EXPECT_EQ(record.path, path);
    EXPECT_EQ(record.query, "tag=a%2Fb%20c");
    EXPECT_EQ(record.header("X-Amz-Meta-Colour"), "blue");
    EXPECT_TRUE(record.header("authorization").has_value());
    EXPECT_FALSE(record.header("date").has_value());
    EXPECT_EQ(record.bodySize, 3u);
    EXPECT_EQ(record.bodySha256, sha256Hex("raw"));
    EXPECT_EQ(record.bodyText, "raw");
    EXPECT_EQ(record.status, 200);
    EXPECT_EQ(record.requestId, put.header("x-amz-request-id"));
}

}  // namespace
