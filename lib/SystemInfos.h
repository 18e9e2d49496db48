// Where the application keeps its files, whether the desktop runs dark, and which
// interface language is in use. Static operations only.
//
// Threads: the folder operations and the language reads are safe from any thread; the
// language is written on the main thread only (start-up, preferences); isDarkMode
// reads the palette and so belongs to the main thread.
#pragma once

#include <string>
#include <vector>

// The interface language; `system` follows the desktop's language.
enum class Language { system, en, ja };

// The stored form of a language ("system", "en", "ja").
const char* name(Language language);

class SystemInfos {
public:
    SystemInfos() = delete;

    // $XDG_DATA_HOME (default ~/.local/share) + "/" + the bundle identifier, created on
    // demand with its parents; no trailing "/".
    static std::string applicationDataPath();
    // Makes sure something exists at the path (creating folders); returns the path.
    // A failure is not reported: later file work on the path fails on its own.
    static std::string createDirectory(const std::string& path);

    // "AppleInterfaceStyle" in the user defaults decides when set ("Dark" exactly);
    // otherwise the desktop's colour scheme, then the palette.
    static bool isDarkMode();

    // Works out the system language from the desktop's preferred UI languages and
    // applies the stored "language" setting.
    static void loadLanguageSetting();
    // The same from a given list of preferred languages, first the most preferred.
    static void loadLanguageSetting(const std::vector<std::string>& preferredLanguages);

    // The language texts are shown in: the setting, or the system language when the
    // setting is `system`. Never `system`.
    static Language effectiveLanguage();

    static Language language();
    // Changes the setting for this run; the caller stores it under "language".
    static void setLanguage(Language language);
    // `en` or `ja`; `ja` until loadLanguageSetting runs.
    static Language systemLanguage();
};
