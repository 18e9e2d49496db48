#include "Bucketry/S3Util.h"

#include <climits>
#include <memory>
#include <mutex>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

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
    out += HEX[byte >> 4];
    out += HEX[byte & 0xF];
}

void appendCharacter(std::string& out, std::string_view character, bool encodedSlash)
{
    if (character.size() == 1) {
        const auto c = static_cast<unsigned char>(character[0]);
        if (isUnreserved(c) || (c == '/' && !encodedSlash)) {
            out += static_cast<char>(c);
            return;
        }
    }
    for (const char byte : character)
        appendPercent(out, static_cast<unsigned char>(byte));
}

bool isAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A grapheme iterator per thread: ICU iterators are not shareable, and making one
// per call costs more than the encoding itself.
icu::BreakIterator* characterIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator;
    if (!iterator) {
        UErrorCode status = U_ZERO_ERROR;
        iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            iterator.reset();
    }
    return iterator.get();
}

}  // namespace

std::string S3Util::uriEncode(std::string_view string, bool encodedSlash)
{
    std::string out;
    out.reserve(string.size() + string.size() / 2);

    // Two ASCII characters never form one user-visible character that matters
    // here (CR LF is the only pair, and both bytes are encoded either way).
    icu::BreakIterator* iterator = nullptr;
    if (!isAscii(string) && string.size() < INT32_MAX)
        iterator = characterIterator();
    if (!iterator) {
        for (const char c : string)
            appendCharacter(out, std::string_view(&c, 1), encodedSlash);
        return out;
    }

    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, string.data(), static_cast<int64_t>(string.size()), &status);
    iterator->setText(text, status);
    if (U_FAILURE(status)) {
        utext_close(text);
        for (const char c : string)
            appendCharacter(out, std::string_view(&c, 1), encodedSlash);
        return out;
    }
    // On UTF-8 text the boundaries are byte offsets into `string`.
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next())
        appendCharacter(out, string.substr(start, end - start), encodedSlash);
    // Leave the iterator pointing at nothing that is about to go away.
    iterator->setText(icu::UnicodeString());
    utext_close(text);
    return out;
}

std::optional<S3Date> S3Util::parseHttpDate(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(
        icu::StringPiece(HTTP_DATE_FORMAT.data(), static_cast<int32_t>(HTTP_DATE_FORMAT.size())));
    icu::SimpleDateFormat format(pattern, icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return std::nullopt;
    format.setLenient(false);
    format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));

    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX))));
    icu::ParsePosition position(0);
    const UDate millis = format.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return S3Date(std::chrono::duration_cast<S3Date::duration>(
        std::chrono::duration<double, std::milli>(millis)));
}
