#include <gtest/gtest.h>

#include "Bucketry/S3Hash.h"
#include "Bucketry/S3SignerV2.h"
#include "Bucketry/S3SignerV4.h"

namespace {

// The published example credentials and request time.
const std::string ACCESS_KEY = "AKIAIOSFODNN7EXAMPLE";
const std::string SECRET_KEY = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
const S3Date EXAMPLE_TIME{std::chrono::seconds(1369353600)}; // 2013-05-24T00:00:00Z
const std::string EMPTY_SHA256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string signatureOf(const std::string& authorization)
{
    const size_t at = authorization.find("Signature=");
    return at == std::string::npos ? std::string() : authorization.substr(at + 10);
}

TEST(S3SignerV4Test, PublishedExamples)
{
    const S3SignerV4 signer(ACCESS_KEY, SECRET_KEY, "us-east-1");
    struct Case {
        const char* name;
        const char* method;
        const char* url;
        S3Headers headers;
        const char* signedHeaders;
        const char* signature;
    };
    const std::vector<Case> cases{
        {"ranged GET", "GET", "https://examplebucket.s3.amazonaws.com/test.txt", {{"Range", "bytes=0-9"}},
         "host;range;x-amz-content-sha256;x-amz-date",
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"listing", "GET", "https://examplebucket.s3.amazonaws.com/?max-keys=2&prefix=J", {},
         "host;x-amz-content-sha256;x-amz-date",
         "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    };
    for (const auto& c : cases) {
        const auto [url, headers] = signer.signHeader(S3URL(c.url), c.method, {}, c.headers, EXAMPLE_TIME);
        EXPECT_EQ(url, S3URL(c.url)) << c.name;
        EXPECT_EQ(headers.at("host"), "examplebucket.s3.amazonaws.com") << c.name;
        EXPECT_EQ(headers.at("x-amz-content-sha256"), EMPTY_SHA256) << c.name;
        EXPECT_EQ(headers.at("x-amz-date"), "20130524T000000Z") << c.name;
        EXPECT_FALSE(headers.contains("Content-MD5")) << c.name;
        EXPECT_EQ(headers.at("Authorization"),
                  std::string("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request,"
                              "SignedHeaders=")
                      + c.signedHeaders + ",Signature=" + c.signature)
            << c.name;
    }

    // The steps of the first example, as published.
    const S3URL url("https://examplebucket.s3.amazonaws.com/test.txt");
    auto headers = signer.signHeader(url, "GET", {}, {{"Range", "bytes=0-9"}}, EXAMPLE_TIME).second;
    headers.erase("Authorization");
    const std::string request = S3SignerV4::canonicalRequest(url, "GET", headers, EMPTY_SHA256);
    EXPECT_EQ(request,
              "GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
              "x-amz-content-sha256:" + EMPTY_SHA256 + "\nx-amz-date:20130524T000000Z\n\n"
              "host;range;x-amz-content-sha256;x-amz-date\n" + EMPTY_SHA256);
    EXPECT_EQ(signer.stringToSign(EXAMPLE_TIME, request),
              "AWS4-HMAC-SHA256\n20130524T000000Z\n20130524/us-east-1/s3/aws4_request\n"
              "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972");
}

TEST(S3SignerV4Test, PublishedPutMatchesApartFromContentMd5)
{
    const S3SignerV4 signer(ACCESS_KEY, SECRET_KEY);
    const S3URL url("https://examplebucket.s3.amazonaws.com/test$file.text");
    const std::string body = "Welcome to Amazon S3.";
    const S3Headers given{{"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}};
    const std::string bodyHash = "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072";
    const std::string published =
        "PUT\n/test%24file.text\n\n"
        "date:Fri, 24 May 2013 00:00:00 GMT\nhost:examplebucket.s3.amazonaws.com\n"
        "x-amz-content-sha256:" + bodyHash + "\nx-amz-date:20130524T000000Z\n"
        "x-amz-storage-class:REDUCED_REDUNDANCY\n\n"
        "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class\n" + bodyHash;

    auto [_, headers] = signer.signHeader(url, "PUT", s3Bytes(body), given, EXAMPLE_TIME);
    EXPECT_EQ(headers.at("x-amz-content-sha256"), bodyHash);
    // The framework adds the body's MD5 and signs it too.
    EXPECT_EQ(headers.at("Content-MD5"), S3Signer::base64(S3Signer::md5(s3Bytes(body))));
    EXPECT_NE(headers.at("Authorization")->find("SignedHeaders=content-md5;date;host;"), std::string::npos);

    // Without that one header, every step is the published one.
    headers.erase("Content-MD5");
    headers.erase("Authorization");
    const std::string request = S3SignerV4::canonicalRequest(url, "PUT", headers, bodyHash);
    EXPECT_EQ(request, published);
    EXPECT_EQ(signer.signature(EXAMPLE_TIME, signer.stringToSign(EXAMPLE_TIME, request)),
              "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");
}

TEST(S3SignerV4Test, ContentMd5AndHostRules)
{
    const S3SignerV4 signer(ACCESS_KEY, SECRET_KEY);
    const std::string data = "x";
    struct Md5Case {
        const char* method;
        bool withBody;
        bool expected;
    };
    for (const auto& c : std::vector<Md5Case>{{"PUT", true, true},   {"POST", true, true},  {"PUT", false, false},
                                              {"POST", false, false}, {"GET", true, false},  {"DELETE", true, false},
                                              {"put", true, false},   {"post", true, false}}) {
        const S3ByteView body = c.withBody ? s3Bytes(data) : S3ByteView();
        const auto [_, headers] = signer.signHeader(S3URL("https://h/b/k"), c.method, body, {}, EXAMPLE_TIME);
        EXPECT_EQ(headers.contains("Content-MD5"), c.expected) << c.method << " body:" << c.withBody;
        EXPECT_EQ(headers.at("x-amz-content-sha256"), S3Signer::hexString(S3Signer::sha256(body)));
    }
    EXPECT_EQ(S3Signer::base64(S3Signer::md5(s3Bytes(data))), "ndTkYSaMgDT1yFZOFVxnpg==");

    const std::vector<std::pair<const char*, const char*>> hosts{
        {"https://h.example/b", "h.example"},       {"https://h.example:443/b", "h.example"},
        {"http://h.example:80/b", "h.example"},     {"http://h.example/b", "h.example"},
        {"http://h.example:443/b", "h.example:443"}, {"https://h.example:80/b", "h.example:80"},
        {"HTTPS://h.example:443/b", "h.example:443"}, {"http://127.0.0.1:9000/b", "127.0.0.1:9000"},
    };
    for (const auto& [text, host] : hosts) {
        const auto [_, headers] = signer.signHeader(S3URL(text), "GET", {}, {}, EXAMPLE_TIME);
        EXPECT_EQ(headers.at("host"), host) << text;
    }
}

TEST(S3SignerV4Test, CanonicalParts)
{
    struct QueryCase {
        const char* url;
        const char* query;
        const char* uri;
    };
    const std::vector<QueryCase> cases{
        {"https://h/b?delete", "delete=", "/b"},
        {"https://h/b?uploads", "uploads=", "/b"},
        {"https://h/b/k?partNumber=2&uploadId=x", "partNumber=2&uploadId=x", "/b/k"},
        {"https://h/b/k?uploadId=x&partNumber=2", "partNumber=2&uploadId=x", "/b/k"},
        {"https://h/b?prefix=a/b c&delimiter=/", "delimiter=%2F&prefix=a%2Fb%20c", "/b"},
        {"https://h/b?max-keys=1&max-keys=2", "max-keys=2", "/b"},
        {"https://h/bucket/a b/c", "", "/bucket/a%20b/c"},
        {"https://h/b/folder/?acl", "acl=", "/b/folder/"},
        {"https://h", "", ""},
        {"https://h/", "", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S3SignerV4::canonicalQueryString(S3URL(c.url)), c.query) << c.url;
        EXPECT_EQ(S3SignerV4::canonicalURI(S3URL(c.url)), c.uri) << c.url;
    }
    // The path as sent, encoded once: a key holding "/?" gets no "/" of its own.
    EXPECT_EQ(S3SignerV4::canonicalURI(S3URL::fromParts("http", "h", std::nullopt, "/b/d/?x")), "/b/d/%3Fx");
    EXPECT_EQ(S3SignerV4::canonicalURI(S3URL::fromParts("http", "h", std::nullopt, "/b/d/?x/", {{"acl", "", true}})),
              "/b/d/%3Fx/");

    const auto canonical = S3SignerV4::canonicalHeaders({{"Content-Type", "  text/plain \t"},
                                                        {"host", "h"},
                                                        {"Host", "other"},
                                                        {"x-amz-meta-note", "\u3000a  b\u00A0"},
                                                        {"x-amz-meta-line", "a\n"},
                                                        {"x-amz-empty", std::nullopt}});
    EXPECT_EQ(canonical.text,
              "content-type:text/plain\nhost:other\nhost:h\nx-amz-empty:\nx-amz-meta-line:a\n\nx-amz-meta-note:a  b\n");
    EXPECT_EQ(canonical.signedHeaders, "content-type;host;host;x-amz-empty;x-amz-meta-line;x-amz-meta-note");
}

TEST(S3SignerV4Test, CallerAuthorizationWinsAndTimeDecides)
{
    const S3SignerV4 signer(ACCESS_KEY, SECRET_KEY);
    const S3URL url("https://h/b/k");
    const auto [_, kept] = signer.signHeader(url, "GET", {}, {{"Authorization", "mine"}}, EXAMPLE_TIME);
    EXPECT_EQ(kept.at("Authorization"), "mine");

    const auto first = signer.signHeader(url, "GET", {}, {}, EXAMPLE_TIME).second;
    const auto sameSecond = signer.signHeader(url, "GET", {}, {}, EXAMPLE_TIME + std::chrono::milliseconds(999)).second;
    const auto nextSecond = signer.signHeader(url, "GET", {}, {}, EXAMPLE_TIME + std::chrono::seconds(1)).second;
    EXPECT_EQ(first, sameSecond);
    EXPECT_NE(signatureOf(*first.at("Authorization")), signatureOf(*nextSecond.at("Authorization")));
    EXPECT_EQ(S3Signer::amzDate(EXAMPLE_TIME + std::chrono::milliseconds(999)), "20130524T000000Z");
}

TEST(S3SignerTest, MakeSignerChoosesTheVersion)
{
    const auto v4 = S3Signer::makeSigner("AK", "SK", "ap-northeast-1", S3SignVersion::v4);
    const auto v2 = S3Signer::makeSigner("AK", "SK", "ap-northeast-1", S3SignVersion::v2);
    ASSERT_TRUE(dynamic_cast<const S3SignerV4*>(v4.get()));
    ASSERT_TRUE(dynamic_cast<const S3SignerV2*>(v2.get()));
    EXPECT_EQ(v4->regionName(), "ap-northeast-1");
    EXPECT_EQ(v4->serviceName(), "s3");
    EXPECT_EQ(S3SignerV4("a", "b").regionName(), "us-east-1");

    const auto auth4 = *v4->signHeader(S3URL("https://h/b"), "GET", {}).second.at("Authorization");
    EXPECT_TRUE(auth4.starts_with("AWS4-HMAC-SHA256 Credential=AK/")) << auth4;
    EXPECT_NE(auth4.find("/ap-northeast-1/s3/aws4_request,"), std::string::npos) << auth4;
    const auto auth2 = *v2->signHeader(S3URL("https://h/b"), "GET", {}).second.at("Authorization");
    EXPECT_TRUE(auth2.starts_with("AWS AK:")) << auth2;
    EXPECT_EQ(auth2.size(), std::string("AWS AK:").size() + 28);
}

TEST(S3HashTest, Rfc4231AndRfc2202Vectors)
{
    const S3Bytes key(20, 0x0b);
    EXPECT_EQ(S3Signer::hexString(S3Hash::hmac_sha256(key, s3Bytes("Hi There"))),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(S3Signer::hexString(S3Hash::hmac_sha1(key, s3Bytes("Hi There"))),
              "b617318655057264e28bc0b6fb378c8ef146be00");
    EXPECT_EQ(S3Hash::hmac_sha1({}, {}).size(), 20u);
}

TEST(S3SignerV2Test, PublishedExamples)
{
    const S3SignerV2 signer(ACCESS_KEY, SECRET_KEY);
    // An object GET and the object DELETE with its User-Agent and Host headers.
    const S3URL get("http://s3.amazonaws.com/johnsmith/photos/puppy.jpg");
    const std::string getText = S3SignerV2::stringToSign(get, "GET", {{"Date", "Tue, 27 Mar 2007 19:36:42 +0000"}});
    EXPECT_EQ(getText, "GET\n\n\nTue, 27 Mar 2007 19:36:42 +0000\n/johnsmith/photos/puppy.jpg");
    EXPECT_EQ(signer.signature(getText), "bWq2s1WEIj+Ydj0vQ697zp+IXMU=");

    const std::string deleteText = S3SignerV2::stringToSign(
        get, "DELETE",
        {{"User-Agent", "dotnet"}, {"Host", "s3.amazonaws.com"}, {"Date", "Tue, 27 Mar 2007 21:20:26 +0000"}});
    EXPECT_EQ(signer.signature(deleteText), "lx3byBScXR6KzyMaifNkardMwNk=");
}

TEST(S3SignerV2Test, CanonicalParts)
{
    const std::vector<std::pair<const char*, const char*>> resources{
        {"http://h/b/photos/puppy.jpg", "/b/photos/puppy.jpg"},
        {"http://h/b/k?uploads", "/b/k?uploads"},
        {"http://h/b/k?uploadId=x&partNumber=2", "/b/k?partNumber=2&uploadId=x"},
        {"http://h/b?prefix=a&delimiter=/", "/b"},
        {"http://h/b/k?acl=", "/b/k?acl"},
        {"http://h/b/k?acl", "/b/k?acl"},
        {"http://h/b/k?ACL", "/b/k"},
        {"http://h/b?delete&x=1", "/b?delete"},
        {"http://h/b?location=", "/b?location"},
        {"http://h/b/a b+c", "/b/a%20b%2Bc"},
    };
    for (const auto& [text, resource] : resources)
        EXPECT_EQ(S3SignerV2::canonicalizedResource(S3URL(text)), resource) << text;

    EXPECT_EQ(S3SignerV2::canonicalizedAmzHeaders(
                  {{"X-Amz-Meta-Color", " red "}, {"x-amz-acl", "public-read"}, {"Content-Type", "text/plain"}}),
              "x-amz-acl:public-read\nx-amz-meta-color: red \n");

    const std::string bare = S3SignerV2::stringToSign(S3URL("http://h/b/k"), "GET", {{"x-amz-date", "20130524T000000Z"}});
    EXPECT_EQ(bare, "GET\n\n\n\nx-amz-date:20130524T000000Z\n/b/k");
    const std::string typed = S3SignerV2::stringToSign(S3URL("http://h/b/k"), "PUT",
                                                       {{"Content-Type", "text/plain"}, {"Content-MD5", "abc=="}});
    EXPECT_EQ(typed, "PUT\nabc==\ntext/plain\n\n/b/k");
}

}  // namespace
