/*
 * Maps a key name back to its StringID by binary search over a copy of the name table, sorted by
 * name on the first call. The sort runs inside a function-local static, which the language
 * initializes once even when threads race.
 */
#include "lib/StringID.h"

#include <algorithm>
#include <utility>

namespace stringid {

std::optional<StringID> fromRawValue(std::string_view name)
{
    // Sorted once by name, so a lookup is a binary search.
    static const auto sorted = [] {
        std::array<std::pair<std::string_view, StringID>, all.size()> entries{};
        for (std::size_t i = 0; i < all.size(); ++i)
            entries[i] = {names[i], all[i]};
        std::sort(entries.begin(), entries.end());
        return entries;
    }();
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
        [](const auto& entry, std::string_view key) { return entry.first < key; });
    if (it == sorted.end() || it->first != name)
        return std::nullopt;
    return it->second;
}

}  // namespace stringid
