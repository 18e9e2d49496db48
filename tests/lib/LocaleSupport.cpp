/*
 * Provides locale and time-zone switches for tests that undo themselves when they leave scope.
 * ScopedLocale saves the C locale, LANG and Qt's default locale. It then has ensureLocale compile
 * the locale into a per-user cache, and only if that works does it point LOCPATH and LANG at the
 * cache and switch both the C library and Qt. ScopedTimeZone sets TZ and calls tzset so that the C
 * time functions reread it.
 */
#include "LocaleSupport.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The user id in the folder name keeps users of a shared temporary folder from reading or
// overwriting each other's compiled locales.
fs::path localeCache()
{
    return fs::temp_directory_path() / ("quillmere-test-locales-" + std::to_string(getuid()));
}

// Compiles the locale unless the cache has it; concurrent test processes each build
// into a folder of their own and the first rename wins.
bool ensureLocale(const std::string& name)
{
    const fs::path cache = localeCache();
    const fs::path target = cache / name;
    std::error_code ec;
    if (fs::exists(target / "LC_CTYPE", ec))
        return true;
    fs::create_directories(cache, ec);
    const fs::path scratch = cache / ("build-" + std::to_string(getpid()));
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    // The part before the dot is the locale source and the rest is the charset, so "de_DE.UTF-8"
    // gives "de_DE" and "UTF-8". A name with no dot is built as UTF-8.
    const auto dot = name.find('.');
    const std::string source = name.substr(0, dot);
    const std::string charset = dot == std::string::npos ? "UTF-8" : name.substr(dot + 1);
    const std::string command = "localedef -i " + source + " -f " + charset + " " + (scratch / name).string()
        + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // localedef exits 1 for warnings that still leave a usable locale.
    if ((status != 0 && !fs::exists(scratch / name / "LC_CTYPE", ec))) {
        fs::remove_all(scratch, ec);
        return false;
    }
    // The rename's error is ignored. If another process got there first the rename fails, and the
    // check below still finds that process's copy.
    fs::rename(scratch / name, target, ec);
    fs::remove_all(scratch, ec);
    return fs::exists(target / "LC_CTYPE", ec);
}

}  // namespace

ScopedLocale::ScopedLocale(const std::string& name) : m_oldDefault(QLocale())
{
    m_oldCLocale = std::setlocale(LC_ALL, nullptr);
    if (const char* lang = getenv("LANG")) {
        m_hadLang = true;
        m_oldLang = lang;
    }
    // On failure nothing is changed and active() stays false.
    if (!ensureLocale(name))
        return;
    // LOCPATH has to be set before setlocale, or the C library would not look in the cache.
    setenv("LOCPATH", localeCache().c_str(), 1);
    setenv("LANG", name.c_str(), 1);
    m_active = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    QLocale::setDefault(QLocale(QString::fromStdString(name.substr(0, name.find('.')))));
}

ScopedLocale::~ScopedLocale()
{
    std::setlocale(LC_ALL, m_oldCLocale.c_str());
    unsetenv("LOCPATH");
    if (m_hadLang)
        setenv("LANG", m_oldLang.c_str(), 1);
    else
        unsetenv("LANG");
    QLocale::setDefault(m_oldDefault);
}

ScopedTimeZone::ScopedTimeZone(const char* tz)
{
    if (const char* old = getenv("TZ")) {
        m_had = true;
        m_old = old;
    }
    setenv("TZ", tz, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_had)
        setenv("TZ", m_old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
