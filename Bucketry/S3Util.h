// Percent-encoding of paths and query texts, and the HTTP date form of answers.
// Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Bucketry/S3Types.h"

class S3Util {
public:
    // Byte by byte: ASCII letters, digits, "_", "-", "~" and "." are copied, "/" is
    // kept unless `encodedSlash`, and every other byte is written as "%XX", so
    // "e" + U+0301 becomes "e%CC%81". The signer encodes with the same rules.
    static std::string uriEncode(std::string_view string, bool encodedSlash = false);

    // The date form of HTTP headers such as "Date" and "Last-Modified".
    static constexpr std::string_view HTTP_DATE_FORMAT = "EEE',' dd' 'MMM' 'yyyy HH':'mm':'ss zzz";
    // Reads a text of that form ("Fri, 24 May 2013 00:00:00 GMT"); none when it
    // does not read as a whole.
    static std::optional<S3Date> parseHttpDate(std::string_view text);
};
