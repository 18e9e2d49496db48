// Switches the C library (and Qt's default) locale for one test, to locales the
// machine may not have installed: they are compiled once with localedef into a
// private folder that LOCPATH names.
#pragma once

#include <QLocale>
#include <string>

class ScopedLocale {
public:
    // `name` like "de_DE.UTF-8".
    explicit ScopedLocale(const std::string& name);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // False when the locale could not be made (no localedef or no locale sources).
    bool active() const { return m_active; }

private:
    bool m_active = false;
    std::string m_oldCLocale;
    std::string m_oldLang;
    bool m_hadLang = false;
    QLocale m_oldDefault;
};

// Sets TZ for one test and restores it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::string m_old;
    bool m_had = false;
};
