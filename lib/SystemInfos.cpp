/*
 * Keeps the interface language in two atomics, the setting and the language worked out from the
 * desktop, and answers the effective one from them. loadLanguageSetting fills both, while
 * setLanguage changes only the setting. Dark mode is decided by a chain: the user default, then
 * the desktop portal's colour scheme over the session bus, then the application palette. The data
 * folder is the XDG data home joined with the bundle identifier, created when it is asked for.
 */
#include "lib/SystemInfos.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "lib/BundleIdentifier.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "platform/XdgDirs.h"

namespace {

// Stays `system` unless a stored name matches or setLanguage runs.
std::atomic<Language> s_language{Language::system};
std::atomic<Language> s_systemLanguage{Language::ja};

// The stored setting is compared against the name of each entry in this order.
constexpr Language ALL_LANGUAGES[] = {Language::system, Language::en, Language::ja};

// A portal that is slow to start must not stall the caller for long.
constexpr int PORTAL_TIMEOUT_MS = 200;

// The freedesktop appearance setting: 1 prefers dark, 2 light, 0 no preference.
std::optional<bool> portalPrefersDark()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "Read");
    call << QString("org.freedesktop.appearance") << QString("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, PORTAL_TIMEOUT_MS);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Read answers a variant that may wrap another variant.
    QVariant value = reply.arguments().first();
    // The check on userType stops the loop once the value is no longer a wrapped variant.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok || scheme == 0)
        return std::nullopt;
    // Any nonzero scheme other than 1, such as 2, counts as light.
    return scheme == 1;
}

}  // namespace

const char* name(Language language)
{
    switch (language) {
    case Language::en:
        return "en";
    case Language::ja:
        return "ja";
    case Language::system:
        break;
    }
    // Values outside the switch also come out as "system".
    return "system";
}

std::string SystemInfos::applicationDataPath()
{
    return createDirectory(platform::xdgDataHome() + "/" + applicationBundleIdentifier);
}

std::string SystemInfos::createDirectory(const std::string& path)
{
    std::error_code ec;
    // symlink_status treats a dangling link as present, so nothing is created over it; errors land
    // in ec and are dropped.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        std::filesystem::create_directories(path, ec);
    return path;
}

bool SystemInfos::isDarkMode()
{
    if (auto style = standardUserDefaults().string("AppleInterfaceStyle"))
        return *style == "Dark";
    if (auto dark = portalPrefersDark())
        return *dark;
    // Without a GUI application there is no palette to read.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    // Text lighter than its window background means a dark scheme.
    return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

void SystemInfos::loadLanguageSetting()
{
    std::vector<std::string> preferred;
    for (const QString& entry : QLocale::system().uiLanguages())
        preferred.push_back(entry.toStdString());
    loadLanguageSetting(preferred);
}

void SystemInfos::loadLanguageSetting(const std::vector<std::string>& preferredLanguages)
{
    if (!preferredLanguages.empty()) {
        const std::string& first = preferredLanguages.front();
        // Only the first entry decides: "ja" and "ja-JP" give ja, while "jav" or "en-US" give en.
        // An empty list keeps the earlier system language.
        const bool japanese = first == "ja" || first.rfind("ja-", 0) == 0;
        s_systemLanguage = japanese ? Language::ja : Language::en;
    }
    // A missing or unknown stored value matches no name and leaves the setting unchanged.
    const std::string stored = standardUserDefaults().string(DEFAULTS_KEY_LANGUAGE).value_or("");
    for (Language candidate : ALL_LANGUAGES) {
        if (stored == name(candidate)) {
            s_language = candidate;
            return;
        }
    }
}

Language SystemInfos::effectiveLanguage()
{
    // Reading the atomic once keeps the test and the result on the same value.
    const Language setting = s_language;
    return setting == Language::system ? s_systemLanguage.load() : setting;
}

Language SystemInfos::language() { return s_language; }

void SystemInfos::setLanguage(Language language) { s_language = language; }

Language SystemInfos::systemLanguage() { return s_systemLanguage; }
