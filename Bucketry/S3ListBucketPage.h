// One page of an object listing ("ListBucketResult") as read from its answer, and the
// pure steps that turn pages into one folder's entries. Plain values and static
// functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Bucketry/S3Error.h"
#include "Bucketry/S3File.h"
#include "Bucketry/S3Types.h"

struct S3ListBucketPage {
    // One key or common prefix, as the server sent it. Common prefixes carry
    // neither size nor time; a key's time is absent when its text does not read.
    struct Entry {
        std::string key;
        std::optional<std::uint64_t> size;
        std::optional<S3Date> modified;

        bool operator==(const Entry&) const = default;
    };

    // All common prefixes first, then all keys, each in document order.
    std::vector<Entry> entries;
    // The server cut the page short: exactly the text "true".
    bool isTruncated = false;

    // Reads an answer body. A document without the expected form (no
    // "ListBucketResult", an empty "Prefix", a "Contents" without "Key", "Size" or
    // "LastModified", a size that is not an unsigned 64-bit decimal) gives the
    // "InvalidXml" error and no entries at all.
    static std::variant<S3ListBucketPage, S3Error> parse(S3ByteView body);

    // "yyyy-MM-dd'T'HH:mm:ss.SSSZ" with ASCII digits and a Gregorian calendar, so
    // that the user's calendar or digits never change what a server's time means; the
    // zone is "Z", "+hhmm" or "+hh:mm" (or "-"). Anything else gives none.
    static std::optional<S3Date> parseLastModified(std::string_view text);

    // The folder entry for a key listed under `prefix`: the first occurrence of the
    // prefix removed, and a name ending in "/" made a folder without size or time.
    static S3File folderEntry(const Entry& entry, std::string_view prefix);
    // Keeps the first entry of every name, then orders by lower-cased name; folders
    // and files are sorted together.
    static void uniqueSorted(std::vector<S3File>& files);
    // The name's place in that order: names compare as their keys' bytes do.
    static std::string sortKey(std::string_view name);
};
