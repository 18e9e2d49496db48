#include "Bucketry/S3ListBucketsRequest.h"

#include <pugixml.hpp>

#include "Bucketry/S3ListBucketPage.h"
#include "Bucketry/S3XML.h"

void S3ListBucketsRequest::request(Completion completion)
{
    S3PathAndQuery path;
    path.path = "/";
    S3Request::request("GET", std::nullopt, path, std::nullopt, {}, nullptr,
                       [completion = std::move(completion)](S3RestResponse response) {
        if (auto error = checkResponse(response, true))
            return completion({}, std::move(error));
        auto result = parse(*response.body);
        if (auto* error = std::get_if<S3Error>(&result))
            return completion({}, std::move(*error));
        completion(std::get<std::vector<BucketInfo>>(std::move(result)), std::nullopt);
    });
}

std::variant<std::vector<S3ListBucketsRequest::BucketInfo>, S3Error> S3ListBucketsRequest::parse(S3ByteView body)
{
    pugi::xml_document document;
    if (!document.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        return S3Error::invalidXml();
    try {
        std::vector<BucketInfo> buckets;
        for (const pugi::xpath_node& bucket : document.select_nodes("/ListAllMyBucketsResult/Buckets/Bucket")) {
            BucketInfo info;
            info.name = S3XML::singleNodeString(bucket.node(), "Name");
            // Same form as an object's LastModified.
            info.creation = S3ListBucketPage::parseLastModified(S3XML::singleNodeString(bucket.node(), "CreationDate"));
            buckets.push_back(std::move(info));
        }
        return buckets;
    } catch (const std::exception&) {
        return S3Error::invalidXml();
    }
}
