#include "application/LoginItems.h"

#include <QDir>
#include <QSaveFile>
#include <filesystem>

#include "application/Installer.h"
#include "lib/BundleIdentifier.h"
#include "lib/Constants.h"
#include "lib/Logger.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "platform/XdgDirs.h"

namespace {

bool writeEntry(const std::string& path, const std::string& content)
{
    if (!QDir().mkpath(QString::fromStdString(std::filesystem::path(path).parent_path().string())))
        return false;
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QByteArray::fromStdString(content);
    return file.write(bytes) == bytes.size() && file.commit();
}

bool removeEntry(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // A folder "autostart" that is no folder holds no entry either.
    return !ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

}  // namespace

LoginItems::LoginItems() : LoginItems(Installer(Installer::defaultPlaces()).helperPath()) {}

LoginItems::LoginItems(std::string helperPath) : m_helperPath(std::move(helperPath)) {}

std::string LoginItems::autostartEntryPath()
{
    return platform::xdgConfigHome() + "/autostart/" + launchHelperBundleIdentifier + ".desktop";
}

std::string LoginItems::execArgument(const std::string& argument)
{
    // Quoted by the Exec rules, with "%" doubled so it is no field code...
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    quoted += '"';
    // ...then escaped as any string value, since readers undo that first.
    std::string escaped;
    for (char c : quoted) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string LoginItems::desktopEntry(const std::string& helperPath)
{
    const std::string name = StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::applicationName);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + name + "\n"
           "Exec=" + execArgument(helperPath) + "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool LoginItems::setEnabled(bool enabled)
{
    const std::string path = autostartEntryPath();
    if (!(enabled ? writeEntry(path, desktopEntry(m_helperPath)) : removeEntry(path)))
        return false;
    standardUserDefaults().set(DEFAULTS_KEY_LOGINITEMENABLED, enabled);
    return true;
}

void LoginItems::append()
{
    if (!setEnabled(true))
        applicationLog(std::string(LOG) + ":append login items failed", Logger::LogLevel::error);
}

void LoginItems::remove()
{
    if (!setEnabled(false))
        applicationLog(std::string(LOG) + ":remove login items failed", Logger::LogLevel::error);
}
