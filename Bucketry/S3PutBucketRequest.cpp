/*
 * Builds and sends the bucket-creation PUT. The region that was chosen goes back through the
 * completion whether or not the bucket was made.
 */
#include "Bucketry/S3PutBucketRequest.h"

#include "Bucketry/S3EndPoints.h"
#include "Bucketry/S3XML.h"

namespace {

constexpr std::string_view S3_API_NAMESPACE = "http://s3.amazonaws.com/doc/2006-03-01/";

}  // namespace

std::optional<S3Bytes> S3PutBucketRequest::body(std::string_view regionName)
{
    // The default region gets no body at all, so no Content-Type is set for it either.
    if (regionName == S3_DEFAULT_REGION)
        return std::nullopt;
    std::string text = "<CreateBucketConfiguration xmlns=\"";
    text += S3_API_NAMESPACE;
    text += "\"><LocationConstraint>";
    // The region is escaped because it is written into XML text.
    text += S3XML::escape(regionName);
    text += "</LocationConstraint></CreateBucketConfiguration>";
    const S3ByteView bytes = s3Bytes(text);
    return S3Bytes(bytes.begin(), bytes.end());
}

void S3PutBucketRequest::request(const std::string& bucketName, const std::optional<std::string>& regionName,
                                 Completion completion)
{
    std::string region = regionName.value_or(s3Info().regionName);
    std::optional<S3Bytes> content = body(region);
    S3Headers headers;
    if (content)
        headers["Content-Type"] = "application/xml";
    // An empty object path gives the bucket-level path "/<bucket>". Success needs no answer body,
    // so checkResponse is not asked for XML.
    S3Request::request("PUT", region, makePathAndQuery(bucketName, ""), std::move(content), headers, nullptr,
                       [region, completion = std::move(completion)](S3RestResponse response) {
        completion(region, checkResponse(response, false));
    });
}
