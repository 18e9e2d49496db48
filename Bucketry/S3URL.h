// The framework's parsed form of a URL text. The exchange builds it, the signer
// reads it, and `encodedAbsoluteString()` is the text that goes on the wire.
// Path and query are kept as written (not decoded). A plain value; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct S3URL {
    struct QueryItem {
        std::string key;
        std::string value;
        bool noEqual = false; // written as a bare key ("?uploads"); `value` is then empty

        bool operator==(const QueryItem&) const = default;
    };

    std::string absoluteString; // the text parsed, unchanged
    std::string scheme;         // before "://"
    std::string host;           // without port
    std::optional<int> port;    // only when the host part names a decimal port
    std::string path;           // from the first "/" after the host up to the first "?"
    std::vector<QueryItem> queryItems;

    S3URL() = default;
    // Expects "scheme://host[:port]/path[?query]". The query splits at every "&"
    // and each item at its first "=", so a "?" or "&" meant as data must already
    // have been kept out of the text.
    explicit S3URL(std::string_view string);

    // Built from its parts, for paths and queries that a text form would split
    // (a key holding "?" or "&"); `absoluteString` is then the unencoded text.
    static S3URL fromParts(std::string scheme, std::string host, std::optional<int> port, std::string path,
                           std::vector<QueryItem> queryItems = {});

    // Written back from the fields without any encoding.
    std::string rebuildAbsoluteString() const;
    // Written back with the path encoded ("/" kept) and every query key and value
    // encoded ("/" as "%2F"); the host is written unchanged.
    std::string encodedAbsoluteString() const;

    bool operator==(const S3URL&) const = default;

private:
    template <typename Encode, typename EncodeQuery>
    std::string write(Encode encodePath, EncodeQuery encodeQuery) const;
};
