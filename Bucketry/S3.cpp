#include "Bucketry/S3.h"

#include <utility>

#include "Bucketry/S3DeleteBucketRequest.h"
#include "Bucketry/S3EndPoints.h"
#include "Bucketry/S3GetBucketLocationRequest.h"
#include "Bucketry/S3PutBucketRequest.h"
#include "platform/Dispatch.h"

namespace {

struct EndPointUrl {
    std::string scheme;
    std::string host;
    std::optional<int> port;
};

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters a URL may hold as they stand (unreserved and reserved ones);
// anything else, and a "%" not followed by two hex digits, makes no URL.
bool hasOnlyUrlCharacters(std::string_view text)
{
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
                return false;
            i += 2;
        } else if (!isAlpha(c) && !isDigit(c) && allowed.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// A URL with a scheme, read as a URL reference (RFC 3986); none when the text is no
// URL or has no scheme.
std::optional<EndPointUrl> parseEndPoint(std::string_view text)
{
    if (text.empty() || !hasOnlyUrlCharacters(text) || !isAlpha(text.front()))
        return std::nullopt;
    std::size_t colon = 1;
    while (colon < text.size() && (isAlpha(text[colon]) || isDigit(text[colon]) || text[colon] == '+' ||
                                   text[colon] == '-' || text[colon] == '.'))
        ++colon;
    if (colon == text.size() || text[colon] != ':')
        return std::nullopt;

    EndPointUrl url;
    url.scheme = text.substr(0, colon);
    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//"))
        return url;  // "name:123": a scheme and no host

    std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view portText;
    if (authority.starts_with("[")) {
        // An IP literal keeps its brackets: the host is written into URLs as it stands.
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        url.host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return std::nullopt;
        portText = after.empty() ? after : after.substr(1);
    } else {
        const std::size_t portColon = authority.find(':');
        url.host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos)
            portText = authority.substr(portColon + 1);
        if (url.host.find_first_of("[]") != std::string::npos)
            return std::nullopt;
    }
    if (!portText.empty()) {
        int port = 0;
        for (const char c : portText) {
            if (!isDigit(c) || port > 65535)
                return std::nullopt;
            port = port * 10 + (c - '0');
        }
        if (port > 65535)
            return std::nullopt;
        url.port = port;
    }
    return url;
}

S3Info makeS3Info(bool isCompatible, std::string accessKeyID, std::string secretAccessKey,
                  std::optional<bool> useSecure, std::string_view endPoint, std::string regionName,
                  S3SignVersion signVersion)
{
    S3Info info;
    if (const auto url = parseEndPoint(endPoint)) {
        info.endPoint = url->host;
        info.port = url->port;
        info.useSecure = url->scheme != "http";
    } else {
        info.endPoint = endPoint;
        info.useSecure = useSecure.value_or(true);
    }
    info.isCompatible = isCompatible;
    info.accessKeyID = std::move(accessKeyID);
    info.secretAccessKey = std::move(secretAccessKey);
    info.regionName = std::move(regionName);
    info.signVersion = signVersion;
    return info;
}

// Completions go to the main queue asynchronously, so a caller on the main thread
// never sees one before its call has returned.
void onMain(platform::Block block)
{
    platform::DispatchQueue::main()->async(std::move(block));
}

}  // namespace

S3::S3(bool isCompatible, std::string accessKeyID, std::string secretAccessKey, std::optional<bool> useSecure,
       std::string_view endPoint, std::string regionName, SignVersion signVersion)
    : m_s3Info(makeS3Info(isCompatible, std::move(accessKeyID), std::move(secretAccessKey), useSecure, endPoint,
                          std::move(regionName), signVersion))
{
}

void S3::buckets(BucketsCompletion completion)
{
    auto request = std::make_shared<S3ListBucketsRequest>(m_s3Info);
    request->request([s3Info = m_s3Info, completion = std::move(completion)](
                         std::vector<S3ListBucketsRequest::BucketInfo> bucketInfos, std::optional<S3Error> error) {
        // A compatible service has one region: the account's.
        if (error || s3Info.isCompatible)
            return finishBuckets(s3Info, bucketInfos, {}, std::move(error), completion);
        auto state = std::make_shared<RegionState>();
        state->bucketInfos = std::move(bucketInfos);
        askNextLocation(s3Info, std::move(state), completion);
    });
}

void S3::askNextLocation(const S3Info& s3Info, std::shared_ptr<RegionState> state, BucketsCompletion completion)
{
    if (state->nextIndex >= state->bucketInfos.size())
        return finishBuckets(s3Info, state->bucketInfos, state->regions, std::nullopt, completion);

    const std::string bucketName = state->bucketInfos[state->nextIndex].name;
    auto request = std::make_shared<S3GetBucketLocationRequest>(s3Info);
    request->request(bucketName, [s3Info, state, bucketName, completion = std::move(completion)](
                                     std::optional<std::string> region, std::optional<S3Error>) {
        // A bucket whose region cannot be had keeps the account's; that stops nothing.
        if (region)
            state->regions[bucketName] = *region;
        ++state->nextIndex;
        askNextLocation(s3Info, state, completion);
    });
}

void S3::finishBuckets(const S3Info& s3Info, const std::vector<S3ListBucketsRequest::BucketInfo>& bucketInfos,
                       const std::map<std::string, std::string>& regions, std::optional<S3Error> error,
                       BucketsCompletion completion)
{
    std::vector<std::shared_ptr<S3Bucket>> buckets;
    buckets.reserve(bucketInfos.size());
    for (const auto& info : bucketInfos) {
        const auto found = regions.find(info.name);
        buckets.push_back(std::make_shared<S3Bucket>(s3Info, info.name,
                                                     found != regions.end() ? found->second : s3Info.regionName));
    }
    onMain([buckets = std::move(buckets), error = std::move(error), completion = std::move(completion)] {
        completion(buckets, error);
    });
}

std::shared_ptr<S3Request> S3::createBucket(const std::string& bucketName,
                                            const std::optional<std::string>& bucketRegionName,
                                            CreateBucketCompletion completion)
{
    auto request = std::make_shared<S3PutBucketRequest>(m_s3Info);
    request->request(bucketName, bucketRegionName,
                     [request, bucketName, completion = std::move(completion)](std::string regionName,
                                                                               std::optional<S3Error> error) {
        std::shared_ptr<S3Bucket> bucket;
        if (!error)
            bucket = std::make_shared<S3Bucket>(request->s3Info(), bucketName, std::move(regionName));
        onMain([bucket = std::move(bucket), error = std::move(error), completion] { completion(bucket, error); });
    });
    return request;
}

std::shared_ptr<S3Request> S3::deleteBucket(const std::string& bucketName, const std::string& bucketRegionName,
                                            DeleteBucketCompletion completion)
{
    auto request = std::make_shared<S3DeleteBucketRequest>(m_s3Info);
    request->start(bucketName, bucketRegionName, [completion = std::move(completion)](std::optional<S3Error> error) {
        onMain([completion, error = std::move(error)] { completion(error); });
    });
    return request;
}

std::string S3::extractRegionNameFrom(std::string_view endPoint)
{
    static constexpr std::string_view defaultRegion = S3_DEFAULT_REGION;
    std::string text(endPoint);
    if (const std::size_t found = text.find("https://"); found != std::string::npos)
        text.erase(found, 8);
    else if (const std::size_t found = text.find("http://"); found != std::string::npos)
        text.erase(found, 7);
    if (text.ends_with('/'))
        text.pop_back();

    const std::size_t suffix = text.find(S3_DOMAIN_SUFFIX);
    if (suffix == std::string::npos || suffix + S3_DOMAIN_SUFFIX.size() != text.size())
        return std::string(defaultRegion);

    // Dual-stack hosts, alone or after a bucket label: "[bucket.]s3.dualstack.<region>" + suffix.
    static constexpr std::string_view dualStack = "s3.dualstack.";
    if (const std::size_t found = text.find(dualStack);
        found != std::string::npos && (found == 0 || text[found - 1] == '.')) {
        const std::size_t start = found + dualStack.size();
        if (start < suffix)
            return text.substr(start, suffix - start);
        return std::string(defaultRegion);
    }

    if (!text.starts_with("s3-") && !text.starts_with("s3."))
        return std::string(defaultRegion);
    constexpr std::size_t markerEnd = 3;
    if (markerEnd < suffix)
        return text.substr(markerEnd, suffix - markerEnd);
    return std::string(defaultRegion);
}
