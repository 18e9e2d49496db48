/*
 * Sends one listing GET, judges and parses the answer, and feeds each entry of the page to the
 * entry callback. It records whether the page was cut short before calling the completion.
 */
#include "Bucketry/S3RawListBucketRequest.h"

#include <utility>
#include <variant>

void S3RawListBucketRequest::request(const std::string& bucketName, const std::optional<std::string>& regionName,
                                     const std::string& prefix, const std::optional<std::string>& marker,
                                     bool delimiter, EntryCallback entry, Completion completion)
{
    // The prefix is always sent, even when it is empty.
    S3Query query{{"prefix", prefix}};
    if (marker)
        query.emplace("marker", *marker);
    if (delimiter)
        query.emplace("delimiter", std::string(1, '/'));

    // The completion holds this object so that it can record the truncation flag once the page has
    // been read.
    auto self = std::static_pointer_cast<S3RawListBucketRequest>(shared_from_this());
    S3Request::request("GET", regionName, makePathAndQuery(bucketName, "", query), std::nullopt, {}, nullptr,
                       [self, entry = std::move(entry), completion = std::move(completion)](S3RestResponse response) {
                           // The page is read as XML once: only when it does not read
                           // as a page does the judge read it again, for its verdict.
                           if (auto error = checkResponse(response, false))
                               return completion(std::move(error));
                           // An answer without a body is parsed as empty bytes.
                           auto parsed = S3ListBucketPage::parse(response.body ? S3ByteView(*response.body)
                                                                               : S3ByteView());
                           if (auto* error = std::get_if<S3Error>(&parsed)) {
                               // With expectXml the judge fails only a body that is not XML at
                               // all. XML that is not a listing gets the parse's own error
                               // instead.
                               if (auto unreadable = checkResponse(response, true))
                                   return completion(std::move(unreadable));
                               return completion(std::move(*error));
                           }
                           const auto& page = std::get<S3ListBucketPage>(parsed);
                           for (const auto& item : page.entries)
                               entry(item.key, item.size, item.modified);
                           // The flag is set before the completion runs, so the completion can
                           // read isTruncated.
                           self->m_isTruncated = page.isTruncated;
                           completion(std::nullopt);
                       });
}
