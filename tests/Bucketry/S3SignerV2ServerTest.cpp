// Version 2 signatures against a real s3rver, which checks them (the date travels
// as x-amz-date). The framework's HTTP exchange is not used here: one blocking
// libcurl call per request sends exactly the signed headers.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <pugixml.hpp>

#include "Bucketry/S3SignerV2.h"
#include "Bucketry/S3XML.h"
#include "support/PeerProcess.h"

namespace {

struct Reply {
    long status = 0;
    std::string body;
};

size_t collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

Reply send(const std::string& method, const S3URL& url, const S3Headers& headers, const std::string& body)
{
    Reply reply;
    CURL* curl = curl_easy_init();
    if (!curl)
        return reply;
    curl_slist* list = nullptr;
    bool hasContentType = false;
    for (const auto& [name, value] : headers) {
        // "Name;" is curl's way of sending a header with an empty value.
        const std::string line = value && !value->empty() ? name + ": " + *value : name + ";";
        list = curl_slist_append(list, line.c_str());
        hasContentType = hasContentType || name == "Content-Type";
    }
    // Only the signed headers may shape the signature: drop curl's own.
    list = curl_slist_append(list, "Expect:");
    list = curl_slist_append(list, "Accept:");
    if (!hasContentType)
        list = curl_slist_append(list, "Content-Type:");

    const std::string target = url.encodedAbsoluteString();
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "PUT" || method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return reply;
}

class S3SignerV2ServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.startNode("s3rver-plain.js")) << m_server.output(); }

    Reply signedRequest(const S3Signer& signer, const std::string& method, const std::string& path,
                        std::vector<S3URL::QueryItem> query = {}, const std::string& body = {},
                        const S3Headers& headers = {})
    {
        const S3URL url = S3URL::fromParts("http", "127.0.0.1", m_server.port(), path, std::move(query));
        const auto [signedUrl, signedHeaders] = signer.signHeader(url, method, s3Bytes(body), headers);
        return send(method, signedUrl, signedHeaders, body);
    }

    static std::string errorCode(const std::string& body)
    {
        pugi::xml_document doc;
        if (!doc.load_string(body.c_str()))
            return "unreadable: " + body;
        try {
            return S3XML::singleNodeString(doc, "/Error/Code");
        } catch (const S3XML::Error&) {
            return "no code: " + body;
        }
    }

    testsupport::PeerProcess m_server;
};

TEST_F(S3SignerV2ServerTest, AcceptedWithTheRightSecretRefusedWithAWrongOne)
{
    const S3SignerV2 signer("S3RVER", "S3RVER");
    const std::string bucket = "/signature-v2";
    const std::string key = bucket + "/dir/hello world+1.txt";

    struct Step {
        const char* name;
        const char* method;
        std::string path;
        std::vector<S3URL::QueryItem> query;
        std::string body;
        S3Headers headers;
        const char* expectInBody;
    };
    const std::vector<Step> steps{
        {"create bucket", "PUT", bucket, {}, "", {}, ""},
        {"put object", "PUT", key, {}, "hello", {{"Content-Type", "text/plain"}}, ""},
        {"get object", "GET", key, {}, "", {}, "hello"},
        {"listing", "GET", bucket, {{"prefix", "dir/", false}, {"delimiter", "/", false}}, "", {}, "hello world+1.txt"},
        {"object acl", "GET", key, {{"acl", "", true}}, "", {}, "AccessControlPolicy"},
        {"start multipart upload", "POST", bucket + "/big", {{"uploads", "", true}}, "", {}, "UploadId"},
    };
    for (const auto& step : steps) {
        const Reply reply = signedRequest(signer, step.method, step.path, step.query, step.body, step.headers);
        EXPECT_EQ(reply.status, 200) << step.name << ": " << reply.body;
        EXPECT_NE(reply.body.find(step.expectInBody), std::string::npos) << step.name << ": " << reply.body;
    }

    const S3SignerV2 wrongSecret("S3RVER", "not-the-secret");
    for (const auto& step : steps) {
        const Reply reply = signedRequest(wrongSecret, step.method, step.path, step.query, step.body, step.headers);
        EXPECT_EQ(reply.status, 403) << step.name;
        EXPECT_EQ(errorCode(reply.body), "SignatureDoesNotMatch") << step.name;
    }
}

}  // namespace
