// One page of an object listing: a GET of the bucket with "prefix" (always),
// "marker" (when given) and "delimiter" "/" (when asked for), no page size of its
// own. Hands every entry of the page to the entry callback (common prefixes first,
// then keys), then calls the completion once; a failed page hands no entry.
//
// Owner: a std::shared_ptr (the running exchange keeps it alive). One object serves
// one page. Threads: `request` on any thread; the callbacks run on the exchange's
// delegate queue; `isTruncated` is read from within the completion.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Bucketry/S3ListBucketPage.h"
#include "Bucketry/S3Request.h"

class S3RawListBucketRequest : public S3Request {
public:
    using EntryCallback = std::function<void(const std::string& key, std::optional<std::uint64_t> size,
                                             std::optional<S3Date> modified)>;
    using Completion = std::function<void(std::optional<S3Error>)>;

    using S3Request::S3Request;

    void request(const std::string& bucketName, const std::optional<std::string>& regionName,
                 const std::string& prefix, const std::optional<std::string>& marker, bool delimiter,
                 EntryCallback entry, Completion completion);

    // Whether the server cut the page short; false until a page has been read.
    bool isTruncated() const { return m_isTruncated; }

private:
    bool m_isTruncated = false;
};
