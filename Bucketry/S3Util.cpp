/*
 * Percent-encodes texts byte by byte for paths and queries, and reads HTTP dates with ICU in a
 * fixed locale and zone.
 */
#include "Bucketry/S3Util.h"

#include <algorithm>
#include <climits>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
        || c == '-' || c == '~' || c == '.';
}

void appendPercent(std::string& out, unsigned char byte)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    out += '%';
    // High nibble first, upper-case digits: byte 0x20 becomes "%20".
    out += HEX[byte >> 4];
    out += HEX[byte & 0xF];
}

}  // namespace

std::string S3Util::uriEncode(std::string_view string, bool encodedSlash)
{
    std::string out;
    // A guess at room for some encoded bytes; the string grows past it as needed.
    out.reserve(string.size() + string.size() / 2);
    // Byte by byte: a server rebuilds the canonical path from the decoded key the
    // same way, so an ASCII letter stays itself even before a combining mark.
    for (const char c : string) {
        const auto byte = static_cast<unsigned char>(c);
        // "a b/c" gives "a%20b/c", or "a%20b%2Fc" when `encodedSlash`.
        if (isUnreserved(byte) || (byte == '/' && !encodedSlash))
            out += c;
        else
            appendPercent(out, byte);
    }
    return out;
}

std::optional<S3Date> S3Util::parseHttpDate(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(
        icu::StringPiece(HTTP_DATE_FORMAT.data(), static_cast<int32_t>(HTTP_DATE_FORMAT.size())));
    // en_US_POSIX so day and month names read in English whatever the process locale is.
    icu::SimpleDateFormat format(pattern, icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Strict parsing refuses fields out of range, such as a 32nd day.
    format.setLenient(false);
    // UTC is the zone a text without a readable zone name falls back to.
    format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));

    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX))));
    icu::ParsePosition position(0);
    const UDate millis = format.parse(input, position);
    // The whole input must be consumed: trailing text after the date makes it no date.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    // ICU's milliseconds since the epoch, a double, are converted to the clock's duration.
    return S3Date(std::chrono::duration_cast<S3Date::duration>(
        std::chrono::duration<double, std::milli>(millis)));
}
