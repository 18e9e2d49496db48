/*
 * Encodes a text as a record: five decimal length digits, a comma, the text, and generator filler
 * up to two bytes short of a multiple of 32, all XORed with a keystream seeded by the salt. The
 * salt's two bytes follow, then mix runs and each nibble goes out as a hex digit through
 * digitTable. decode runs the steps backwards: digits back through digitIndex, mix again, the salt
 * from the last two bytes, the same keystream, then the length digits pick out the text.
 */
#include "lib/UT.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t HEADER_SIZE = 6;    // five length digits and a comma
constexpr std::size_t SALT_SIZE = 2;
constexpr std::size_t RECORD_BLOCK = 32;  // records are whole multiples of this
constexpr std::size_t LENGTH_DIGITS = 5;
constexpr std::size_t MIXED_BYTES = 6;
constexpr std::size_t MIN_DECODE_BYTES = 12;
constexpr std::size_t MIN_DECODE_CHARS = 5;

// Sets one bit per value below 16, so all sixteen bits are set only when each of 0 to 15 appears
// once among the sixteen entries.
constexpr bool isPermutation(const std::array<std::uint8_t, 16>& table)
{
    unsigned seen = 0;
    for (const auto value : table)
        seen |= value < 16 ? 1u << value : 0;
    return seen == 0xffff;
}
static_assert(isPermutation(UT::digitTable), "the digit table must be a permutation of 0 to 15");

class Generator {
public:
    explicit Generator(std::uint16_t salt) : m_state(salt) {}

    std::uint8_t nextByte()
    {
        m_state = m_state * UT::GENERATOR_MULTIPLIER + UT::GENERATOR_INCREMENT;
        // The output byte is bits 16 to 23 of the new state.
        return static_cast<std::uint8_t>((m_state >> 16) & 0xff);
    }

private:
    std::uint32_t m_state;
};

// Reads only bytes 6 to 11, which it never writes, so running it twice undoes it.
void mix(std::vector<std::uint8_t>& record)
{
    const std::size_t n = record.size();
    for (std::size_t j = 0; j < MIXED_BYTES; ++j)
        record[j] ^= record[j + MIXED_BYTES];
    // The trailing salt bytes are hidden under bytes 8 and 9.
    record[n - 2] ^= record[8];
    record[n - 1] ^= record[9];
}

bool isLowerHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

int digitValue(char c)
{
    // Only called after isLowerHexDigit, so c is '0'-'9' or 'a'-'f'.
    return c <= '9' ? c - '0' : c - 'a' + 10;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::size_t extra;
        std::uint32_t codePoint;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            extra = 1;
            codePoint = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            extra = 2;
            codePoint = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            extra = 3;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        // The lead byte must be followed by all its continuation bytes within the text.
        if (bytes.size() - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }
        // Two-byte overlong forms are already excluded by the 0xc2 lower bound on the lead.
        if ((extra == 2 && codePoint < 0x800) || (extra == 3 && codePoint < 0x10000) || codePoint > 0x10ffff
            || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::string UT::encode(std::string_view text, std::optional<std::uint16_t> saltArgument)
{
    std::uint32_t sum = saltArgument.value_or(DEFAULT_SALT);
    for (const char c : text)
        sum += static_cast<std::uint8_t>(c);
    // The byte sum of the text is added to the given or default salt, e.g. a salt of 0x0100 and
    // the text "A" (65) give 0x0141.
    const auto salt = static_cast<std::uint16_t>(sum & 0xffff);

    const std::size_t length = text.size();
    // For a three-byte text: (6 + 3 + 2 + 31) / 32 * 32 = 32 bytes, so 64 digits.
    const std::size_t n = (HEADER_SIZE + length + SALT_SIZE + RECORD_BLOCK - 1) / RECORD_BLOCK * RECORD_BLOCK;

    std::vector<std::uint8_t> record;
    record.reserve(n);
    std::size_t power = 10000;
    for (std::size_t k = 0; k < LENGTH_DIGITS; ++k, power /= 10)
        record.push_back(static_cast<std::uint8_t>('0' + length / power % 10));
    record.push_back(',');
    record.insert(record.end(), text.begin(), text.end());

    Generator filler(salt);
    while (record.size() < n - SALT_SIZE)
        record.push_back(filler.nextByte());

    Generator keystream(salt);
    for (auto& byte : record)
        byte ^= keystream.nextByte();

    // The salt goes in high byte first, and decode reads it back in the same order.
    record.push_back(static_cast<std::uint8_t>(salt >> 8));
    record.push_back(static_cast<std::uint8_t>(salt & 0xff));
    mix(record);

    static constexpr char HEX[] = "0123456789abcdef";
    std::string result;
    result.reserve(2 * n);
    for (const auto byte : record) {
        result.push_back(HEX[digitTable[byte >> 4]]);
        result.push_back(HEX[digitTable[byte & 0x0f]]);
    }
    return result;
}

std::optional<std::string> UT::decode(std::string_view encoded, std::uint16_t& saltOut)
{
    if (encoded.size() < MIN_DECODE_CHARS)
        return std::nullopt;
    for (const char c : encoded) {
        if (!isLowerHexDigit(c))
            return std::nullopt;
    }
    // An odd count loses its last digit.
    const std::size_t n = encoded.size() / 2;  // an odd last digit is ignored
    if (n < MIN_DECODE_BYTES)
        return std::nullopt;

    std::vector<std::uint8_t> record(n);
    for (std::size_t i = 0; i < n; ++i)
        record[i] = static_cast<std::uint8_t>(digitIndex(encoded[2 * i]) * 16 + digitIndex(encoded[2 * i + 1]));

    mix(record);
    // The keystream XOR below also covers these two bytes, but they are not read again.
    const auto salt = static_cast<std::uint16_t>(record[n - 2] << 8 | record[n - 1]);
    saltOut = salt;

    Generator keystream(salt);
    for (auto& byte : record)
        byte ^= keystream.nextByte();

    std::size_t storedLength = 0;
    for (std::size_t i = 0; i < LENGTH_DIGITS; ++i) {
        // A byte below '0' counts as 0 and one above '9' wraps modulo 10, e.g. ':' gives 0.
        const int digit = (std::max<int>(record[i], '0') - '0') % 10;
        storedLength = storedLength * 10 + static_cast<std::size_t>(digit);
    }
    // The length is capped at the space between the header and the salt: 24 bytes for a 32-byte
    // record.
    const std::size_t length = std::min(storedLength, n - HEADER_SIZE - SALT_SIZE);
    std::string text(record.begin() + HEADER_SIZE, record.begin() + HEADER_SIZE + length);
    if (!isValidUtf8(text))
        return std::string();
    return text;
}

int UT::digitIndex(char c)
{
    if (!isLowerHexDigit(c))
        return 0;
    const int value = digitValue(c);
    // The position of the value in digitTable undoes the lookup encode made.
    for (std::size_t position = 0; position < digitTable.size(); ++position) {
        if (digitTable[position] == value)
            return static_cast<int>(position);
    }
    return 0;
}
