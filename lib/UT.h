// The reversible scrambling under which credentials and the cached initialization
// information are stored: a text becomes lowercase hexadecimal digits and back.
//
// The constants below are part of the stored format: every encoded text already
// saved depends on them, so they never change. Stateless; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class UT {
public:
    UT() = delete;

    // A fixed permutation of the sixteen digit values: encoding writes digitTable[v]
    // for the 4-bit value v, decoding takes the position of a digit's value.
    static constexpr std::array<std::uint8_t, 16> digitTable = {
        0x9, 0x4, 0xe, 0x1, 0xb, 0x6, 0x0, 0xd, 0x3, 0xf, 0x8, 0x2, 0xc, 0x7, 0x5, 0xa,
    };
    // The 32-bit linear congruential generator state' = state * M + A (mod 2^32);
    // A odd and M = 1 (mod 4) give it the full period.
    static constexpr std::uint32_t GENERATOR_MULTIPLIER = 1664525u;
    static constexpr std::uint32_t GENERATOR_INCREMENT = 1013904223u;
    // Takes the place of the salt when the caller gives none.
    static constexpr std::uint16_t DEFAULT_SALT = 0x5a3c;

    // Never fails. The length field keeps five decimal digits, so a text of 100,000
    // UTF-8 bytes or more does not come back whole from decode.
    static std::string encode(std::string_view text, std::optional<std::uint16_t> salt = std::nullopt);
    // The decoded text, or nothing when the input is no encoded text; on success the
    // stored salt is written into salt, otherwise salt keeps its value. Bytes that are
    // not valid UTF-8 decode to the empty text.
    static std::optional<std::string> decode(std::string_view encoded, std::uint16_t& salt);
    // The position in digitTable of the value of the digit c ("0"-"9", "a"-"f");
    // 0 for any other character.
    static int digitIndex(char c);
};
