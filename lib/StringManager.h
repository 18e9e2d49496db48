// Looks every user-visible text up by its key in the interface language and fills
// in the caller's values.
//
// The texts are the "Localize" tables of the resources: Base.lproj (English) and
// ja.lproj (Japanese). The shared instance reads them once, on first use (safe from
// any thread), and never changes afterwards, so lookups may come from any thread.
// Callers pass SystemInfos::effectiveLanguage() as the language right before each
// lookup, so a change of the language shows in the next text looked up.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/StringID.h"
#include "lib/StringTable.h"
#include "lib/SystemInfos.h"
#include "storage/StorageError.h"

class StringManager {
public:
    // Placeholder ("@SRC", "@DST", "@TARGET", "@ACCOUNT", ...) to the value put in its place.
    using Replacements = std::map<std::string, std::string>;

    // The one instance, over the tables of the application's resources.
    static StringManager& shared();

    // An instance over the tables below another resource folder.
    explicit StringManager(const std::filesystem::path& resourcePath);

    // The text of `id` in `language` (`system` means the effective language), or the
    // key's own name when that table lacks it; with its placeholders replaced.
    std::string string(Language language, StringID id, const Replacements& replacements = {}) const;

    // The message of a storage error code in the effective language; none for `nothing`.
    std::optional<std::string> errorText(StorageError::Code code) const;

    // Replaces every placeholder in one pass from left to right: a value is put in as
    // it is, and a placeholder inside a value is never replaced again. Where two
    // placeholders start at the same place, the longer one wins.
    static std::string replacePlaceholders(std::string_view text, const Replacements& replacements);

private:
    std::unordered_map<Language, StringTable> m_bundles;
};
