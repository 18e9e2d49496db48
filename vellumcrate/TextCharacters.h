// Counting what a user sees as one character (a grapheme cluster: a letter with its
// combining marks counts once), never bytes or UTF-16 units.
#pragma once

#include <cstddef>
#include <string>

namespace TextCharacters {

std::size_t count(const std::string& text);
// The first `count` characters of the text (all of it when it has fewer).
std::string leading(const std::string& text, std::size_t count);

}  // namespace TextCharacters
