#include "lib/FileInfo.h"

#include <QDateTime>
#include <QLocale>
#include <QMimeDatabase>
#include <charconv>
#include <cmath>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/StorageItem.h"

namespace {

std::string text(StringID id)
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), id);
}

QMimeType mimeType(const std::string& typeIdentifier)
{
    if (typeIdentifier.empty())
        return QMimeType();
    return QMimeDatabase().mimeTypeForName(QString::fromStdString(typeIdentifier));
}

}  // namespace

std::string FileInfo::dateText(Date date)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    const QString format = QString::fromStdString(text(StringID::dateTimeFormat));
    return QLocale::system().toString(local, format).toStdString();
}

std::string FileInfo::sizeText(std::uint64_t size)
{
    return sizeText(size, text(StringID::bytes));
}

std::string FileInfo::sizeText(std::uint64_t size, const std::string& bytesUnit)
{
    static const char* const units[] = {nullptr, "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    constexpr double LN_1000 = 6.907755278982137;
    const double x = static_cast<double>(size);
    const double e = size == 0 ? 0.0 : std::log(x) / LN_1000;
    const int i = std::min(static_cast<int>(e), 8);  // the unit is chosen before the rounding
    const double value = x / std::pow(1000.0, i);

    // to_chars ignores the C locale, which Qt sets from the environment ("1,5" under de_DE).
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    std::string number(buffer, result.ptr);
    if (number.size() >= 2 && number.back() == '0')
        number.resize(number.size() - 2);
    return number + " " + (i == 0 ? bytesUnit : units[i]);
}

std::string FileInfo::typeIdentifier(const std::string& path)
{
    std::string_view name = path;
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return std::string();
    const QString probe = QStringLiteral("x.") + QString::fromUtf8(name.data() + dot + 1, qsizetype(name.size() - dot - 1));
    const QMimeType type = QMimeDatabase().mimeTypeForFile(probe, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return std::string();
    return type.name().toStdString();
}

std::string FileInfo::typeDescription(const std::string& typeIdentifier)
{
    const QMimeType type = mimeType(typeIdentifier);
    return type.isValid() ? type.comment().toStdString() : std::string();
}

std::string FileInfo::typeIconName(const std::string& typeIdentifier)
{
    const QMimeType type = mimeType(typeIdentifier);
    return type.isValid() ? type.iconName().toStdString() : std::string();
}

std::string FileInfo::kindText(const StorageItem* item)
{
    if (item) {
        if (const auto parent = item->parent()) {
            if (const auto option = parent->folderOption())
                return option->displayName;
        }
    }
    return text(StringID::folder);
}
