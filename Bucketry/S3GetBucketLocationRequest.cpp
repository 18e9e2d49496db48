/*
 * Asks a bucket for its region and turns the answer into a region code. request sends the GET
 * through the base class and, once checkResponse finds no error, hands the body to parse. The
 * completion then gets either the region or the error, never both.
 */
#include "Bucketry/S3GetBucketLocationRequest.h"

#include <pugixml.hpp>

#include "Bucketry/S3EndPoints.h"
#include "Bucketry/S3XML.h"

namespace {

// Buckets made long ago in Ireland still answer this name for their region.
constexpr std::string_view LEGACY_EU_LOCATION = "EU";
constexpr std::string_view LEGACY_EU_REGION = "eu-west-1";

}  // namespace

void S3GetBucketLocationRequest::request(const std::string& bucketName, Completion completion)
{
    const S3PathAndQuery path = makePathAndQuery(bucketName, "", {{"location", std::string()}});
    S3Request::request("GET", std::nullopt, path, std::nullopt, {}, nullptr,
                       [completion = std::move(completion)](S3RestResponse response) {
        if (auto error = checkResponse(response, true))
            return completion(std::nullopt, std::move(error));
        // Reached only when checkResponse returned no error; the body is then read as a
        // LocationConstraint document.
        auto result = parse(*response.body);
        if (auto* error = std::get_if<S3Error>(&result))
            return completion(std::nullopt, std::move(*error));
        completion(std::get<std::string>(std::move(result)), std::nullopt);
    });
}

std::variant<std::string, S3Error> S3GetBucketLocationRequest::parse(S3ByteView body)
{
    pugi::xml_document document;
    if (!document.load_buffer(body.data(), body.size()))
        return S3Error::invalidXml();
    try {
        const std::string region = S3XML::singleNodeString(document, "/LocationConstraint");
        // An empty constraint means us-east-1 and "EU" becomes eu-west-1; any other text, such as
        // "ap-northeast-1", comes back unchanged.
        if (region.empty())
            return std::string(S3_DEFAULT_REGION);
        if (region == LEGACY_EU_LOCATION)
            return std::string(LEGACY_EU_REGION);
        return region;
    } catch (const std::exception&) {
        // An exception from the XPath lookup also becomes InvalidXml.
        return S3Error::invalidXml();
    }
}
