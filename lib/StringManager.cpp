/*
 * Loads the English and Japanese string tables once into a map keyed by language. A lookup finds
 * the key's name in the table of the asked language and falls back to the name itself.
 * Placeholders are then replaced in one left-to-right scan. A storage error code is first mapped
 * to a key and then looked up in the effective language.
 */
#include "lib/StringManager.h"

#include "lib/Logger.h"
#include "platform/Bundle.h"

namespace {

StringTable loadLocalization(const std::filesystem::path& resourcePath, const char* localization)
{
    // For "ja" this reads <resourcePath>/ja.lproj/Localize.strings; English comes from the "Base"
    // folder.
    const auto path = resourcePath / (std::string(localization) + ".lproj") / "Localize.strings";
    std::string error;
    auto table = StringTable::load(path, &error);
    if (!table) {
        // Every lookup then shows the key's name; the program keeps working.
        applicationLog("strings:cannot read " + path.string() + ": " + error, Logger::LogLevel::error);
        return StringTable();
    }
    return std::move(*table);
}

// loginFailed and invalidSession share one message. The return after the switch covers a value
// outside the listed enumerators.
std::optional<StringID> errorKey(StorageError::Code code)
{
    switch (code) {
    case StorageError::Code::nothing: return std::nullopt;
    case StorageError::Code::canceled: return StringID::errorMessageCanceled;
    case StorageError::Code::loginFailed: return StringID::errorMessageLoginFailed;
    case StorageError::Code::invalidSession: return StringID::errorMessageLoginFailed;
    case StorageError::Code::quotaExceeded: return StringID::errorMessageQuotaExceeded;
    case StorageError::Code::networkError: return StringID::errorMessageNetworkError;
    case StorageError::Code::fileCreationError: return StringID::errorMessageFileCreateionError;
    case StorageError::Code::invalidPath: return StringID::errorMessageInvalidPath;
    case StorageError::Code::fileOrFolderRemoved: return StringID::errorMessageFileOrFolderRemoved;
    case StorageError::Code::duplicateNewName: return StringID::errorMessageDuplicateNewName;
    }
    return std::nullopt;
}

}  // namespace

StringManager& StringManager::shared()
{
    // Allocated once and never deleted, so the reference stays valid even for code running during
    // static destruction.
    static StringManager* const instance = new StringManager(platform::Bundle::resourcePath());
    return *instance;
}

StringManager::StringManager(const std::filesystem::path& resourcePath)
{
    m_bundles.emplace(Language::en, loadLocalization(resourcePath, "Base"));
    m_bundles.emplace(Language::ja, loadLocalization(resourcePath, "ja"));
}

std::string StringManager::string(Language language, StringID id, const Replacements& replacements) const
{
    if (language == Language::system)
        language = SystemInfos::effectiveLanguage();
    const auto key = stringid::rawValue(id);
    const auto bundle = m_bundles.find(language);
    std::string text;
    // A language with no table, or a key its table lacks, gives the key's name, such as
    // "okButtonTitle".
    if (auto found = bundle == m_bundles.end() ? std::nullopt : bundle->second.find(key))
        text = std::move(*found);
    else
        text = key;
    if (replacements.empty())
        return text;
    return replacePlaceholders(text, replacements);
}

std::optional<std::string> StringManager::errorText(StorageError::Code code) const
{
    const auto key = errorKey(code);
    if (!key)
        return std::nullopt;
    return string(SystemInfos::effectiveLanguage(), *key);
}

std::string StringManager::replacePlaceholders(std::string_view text, const Replacements& replacements)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // At each position the longest non-empty placeholder starting there wins. With
    // {"@S":"x","@SRC":"y"}, "@SRC/" becomes "y/". The replaced text is never scanned again. An
    // empty placeholder is skipped because it would match everywhere without moving pos.
    while (pos < text.size()) {
        const Replacements::value_type* match = nullptr;
        for (const auto& entry : replacements) {
            if (!entry.first.empty() && text.substr(pos, entry.first.size()) == entry.first
                && (!match || entry.first.size() > match->first.size()))
                match = &entry;
        }
        if (match) {
            out += match->second;
            pos += match->first.size();
        } else {
            // No placeholder starts here, so one byte is copied and the scan moves on. Multi-byte
            // UTF-8 text therefore passes through unchanged.
            out += text[pos++];
        }
    }
    return out;
}
