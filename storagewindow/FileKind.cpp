#include "storagewindow/FileKind.h"

#include <QApplication>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QStyle>
#include <QWidget>
#include <map>
#include <unordered_map>

#include "lib/FileInfo.h"

namespace filekind {

namespace {

// What follows the name's last dot, as FileInfo::typeIdentifier reads it; empty for none.
std::string extensionOf(const std::string& name)
{
    std::string_view rest = name;
    while (rest.size() > 1 && rest.back() == '/')
        rest.remove_suffix(1);
    if (const auto slash = rest.rfind('/'); slash != std::string_view::npos)
        rest.remove_prefix(slash + 1);
    const auto dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size())
        return std::string();
    return std::string(rest.substr(dot + 1));
}

// The type identifier of the extension, looked up once.
const std::string& typeOf(const std::string& extension)
{
    static std::unordered_map<std::string, std::string> types;
    auto found = types.find(extension);
    if (found == types.end())
        found = types.emplace(extension, FileInfo::typeIdentifier("x." + extension)).first;
    return found->second;
}

}  // namespace

QIcon icon(const std::string& displayName, const QWidget* widget)
{
    // Extension -> theme icon name; theme name + icon name -> icon; style -> generic icon.
    static std::unordered_map<std::string, QString> iconNames;
    static QHash<QString, QIcon> themeIcons;
    static std::map<const QStyle*, std::pair<QPointer<const QStyle>, QIcon>> genericIcons;

    const std::string extension = extensionOf(displayName);
    auto name = iconNames.find(extension);
    if (name == iconNames.end()) {
        const std::string iconName = FileInfo::typeIconName(typeOf(extension));
        name = iconNames.emplace(extension, QString::fromStdString(iconName)).first;
    }
    if (!name->second.isEmpty()) {
        const QString key = QIcon::themeName() + QLatin1Char('\n') + name->second;
        auto found = themeIcons.find(key);
        if (found == themeIcons.end())
            found = themeIcons.insert(key, QIcon::fromTheme(name->second));
        if (!found->isNull())
            return *found;
    }
    // Without a desktop icon theme the type has no icon of its own.
    const QStyle* style = widget ? widget->style() : QApplication::style();
    auto& generic = genericIcons[style];
    // A style made where a deleted one was is another style.
    if (!generic.first) {
        generic.first = style;
        generic.second = style->standardIcon(QStyle::SP_FileIcon);
    }
    return generic.second;
}

std::string description(const std::string& displayName)
{
    // The descriptions are in the locale's language.
    static std::map<std::pair<QString, std::string>, std::string> descriptions;
    const std::string extension = extensionOf(displayName);
    const auto key = std::make_pair(QLocale().name(), extension);
    auto found = descriptions.find(key);
    if (found == descriptions.end())
        found = descriptions.emplace(key, FileInfo::typeDescription(typeOf(extension))).first;
    return found->second;
}

}  // namespace filekind
