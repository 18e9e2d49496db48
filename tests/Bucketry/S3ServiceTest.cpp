// The service object's settings and the readers of the service-level answers,
// without a server.
#include <gtest/gtest.h>

#include "Bucketry/S3.h"
#include "Bucketry/S3GetBucketLocationRequest.h"
#include "Bucketry/S3ListBucketsRequest.h"
#include "Bucketry/S3PutBucketRequest.h"

namespace {

std::string text(const std::optional<S3Bytes>& bytes)
{
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

TEST(S3Service, EndPointTextGivesHostPortAndScheme)
{
    struct Case {
        const char* name;
        std::string endPoint;
        std::optional<bool> useSecure;
        std::string host;
        std::optional<int> port;
        bool secure;
    };
    const std::vector<Case> cases{
        {"http URL with a port", "http://h:9000", true, "h", 9000, false},
        {"http URL ignores the secure argument", "http://h:9000", std::nullopt, "h", 9000, false},
        {"https URL without a port", "https://h.example.com", false, "h.example.com", std::nullopt, true},
        {"path, query and user are dropped", "http://user:pw@h:81/some/path?x=1", true, "h", 81, false},
        {"scheme compares case-sensitively", "HTTP://h", false, "h", std::nullopt, true},
        {"bare host keeps the secure argument", "s3.example.com", false, "s3.example.com", std::nullopt, false},
        {"bare host is secure by default", "s3.example.com", std::nullopt, "s3.example.com", std::nullopt, true},
        {"name:123 reads as a scheme without a host", "name:123", false, "", std::nullopt, true},
        {"a text that is no URL stays as given", "my host", false, "my host", std::nullopt, false},
        {"an IP literal keeps its brackets", "http://[::1]:9000", true, "[::1]", 9000, false},
    };
    for (const Case& c : cases) {
        const S3 s3(true, "key", "secret", c.useSecure, c.endPoint, "eu-west-1", S3::SignVersion::v2);
        EXPECT_EQ(s3.endPoint(), c.host) << c.name;
        EXPECT_EQ(s3.s3Info().port, c.port) << c.name;
        EXPECT_EQ(s3.isSecure(), c.secure) << c.name;
        EXPECT_TRUE(s3.isCompatible()) << c.name;
        EXPECT_EQ(s3.s3Info().accessKeyID, "key") << c.name;
        EXPECT_EQ(s3.s3Info().secretAccessKey, "secret") << c.name;
        EXPECT_EQ(s3.s3Info().regionName, "eu-west-1") << c.name;
        EXPECT_EQ(s3.s3Info().signVersion, S3SignVersion::v2) << c.name;
    }
}

TEST(S3Service, RegionNameFromAnEndPointText)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"s3.amazonaws.com", "us-east-1"},
        {"s3-eu-west-1.amazonaws.com", "eu-west-1"},
        {"https://s3-eu-west-1.amazonaws.com", "eu-west-1"},
        {"http://s3-eu-west-1.amazonaws.com/", "eu-west-1"},
        {"s3-ap-northeast-1.amazonaws.com/", "ap-northeast-1"},
        {"s3.eu-central-1.amazonaws.com", "eu-central-1"},
        {"https://s3.eu-central-1.amazonaws.com/", "eu-central-1"},
        {"s3.dualstack.us-west-2.amazonaws.com", "us-west-2"},
        {"bucket.s3.dualstack.us-west-2.amazonaws.com", "us-west-2"},
        {"s3-eu-west-1.amazonaws.com:443", "us-east-1"},
        {"s3.eu-central-1.amazonaws.com:443", "us-east-1"},
        {"s3-eu-west-1.amazonaws.com/path", "us-east-1"},
        {"s3-eu-west-1.example.com", "us-east-1"},
        {"storage.example.com", "us-east-1"},
        {"HTTPS://s3-eu-west-1.amazonaws.com", "us-east-1"},
        {"", "us-east-1"},
    };
    for (const auto& [endPoint, region] : cases)
        EXPECT_EQ(S3::extractRegionNameFrom(endPoint), region) << endPoint;
}

TEST(S3Service, BucketListAnswerReadsAllOrNothing)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<ListAllMyBucketsResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
                             "<Owner><ID>o</ID></Owner><Buckets>";
    const std::string tail = "</Buckets></ListAllMyBucketsResult>";
    const auto parse = [&](const std::string& buckets) {
        return S3ListBucketsRequest::parse(s3Bytes(head + buckets + tail));
    };

    const auto two = parse("<Bucket><Name>alpha</Name><CreationDate>2009-02-03T16:45:09.000Z</CreationDate></Bucket>"
                           "<Bucket><Name>beta</Name><CreationDate>yesterday</CreationDate></Bucket>");
    ASSERT_TRUE(std::holds_alternative<std::vector<S3ListBucketsRequest::BucketInfo>>(two));
    const auto& list = std::get<std::vector<S3ListBucketsRequest::BucketInfo>>(two);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "alpha");
    ASSERT_TRUE(list[0].creation);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(list[0].creation->time_since_epoch()).count(),
              1233679509000);
    EXPECT_EQ(list[1].name, "beta");
    EXPECT_EQ(list[1].creation, std::nullopt) << "an unreadable date is no error";

    const auto none = parse("");
    ASSERT_TRUE(std::holds_alternative<std::vector<S3ListBucketsRequest::BucketInfo>>(none));
    EXPECT_TRUE(std::get<std::vector<S3ListBucketsRequest::BucketInfo>>(none).empty());

    for (const std::string& broken :
         {std::string("<Bucket><Name>a</Name><CreationDate>2009-02-03T16:45:09.000Z</CreationDate></Bucket>"
                      "<Bucket><Name>b</Name></Bucket>"),
          std::string("<Bucket><CreationDate>2009-02-03T16:45:09.000Z</CreationDate></Bucket>")}) {
        const auto result = parse(broken);
        ASSERT_TRUE(std::holds_alternative<S3Error>(result)) << broken;
        EXPECT_EQ(std::get<S3Error>(result), S3Error::invalidXml()) << broken;
    }
    EXPECT_EQ(std::get<S3Error>(S3ListBucketsRequest::parse(s3Bytes("not xml"))), S3Error::invalidXml());
}

TEST(S3Service, LocationAnswerGivesTheRegion)
{
    const std::string ns = " xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"";
    const std::vector<std::pair<std::string, std::string>> regions{
        {"<LocationConstraint" + ns + ">eu-central-1</LocationConstraint>", "eu-central-1"},
        {"<LocationConstraint" + ns + "/>", "us-east-1"},
        {"<?xml version=\"1.0\"?><LocationConstraint></LocationConstraint>", "us-east-1"},
        {"<LocationConstraint" + ns + ">EU</LocationConstraint>", "eu-west-1"},
    };
    for (const auto& [document, region] : regions) {
        const auto result = S3GetBucketLocationRequest::parse(s3Bytes(document));
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << document;
        EXPECT_EQ(std::get<std::string>(result), region) << document;
    }
    for (const std::string broken : {"<Other>eu-west-1</Other>", "", "<LocationConstraint>"}) {
        const auto result = S3GetBucketLocationRequest::parse(s3Bytes(broken));
        ASSERT_TRUE(std::holds_alternative<S3Error>(result)) << broken;
        EXPECT_EQ(std::get<S3Error>(result), S3Error::invalidXml()) << broken;
    }
}

TEST(S3Service, BucketCreationBodyNamesTheRegionExceptUsEast1)
{
    EXPECT_EQ(text(S3PutBucketRequest::body("eu-west-1")),
              "<CreateBucketConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
              "<LocationConstraint>eu-west-1</LocationConstraint></CreateBucketConfiguration>");
    EXPECT_EQ(S3PutBucketRequest::body("us-east-1"), std::nullopt);
}

}  // namespace
