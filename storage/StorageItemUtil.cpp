#include "storage/StorageItemUtil.h"

#include <QString>

#include "lib/FileInfo.h"
#include "lib/Logger.h"
#include "lib/Path.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/StorageItem.h"

namespace {

std::string nfc(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .normalized(QString::NormalizationForm_C)
        .toStdString();
}

bool isAscii(std::string_view text)
{
    for (const unsigned char c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

std::string rootName(const StorageItem& item)
{
    std::shared_ptr<StorageItem> top = item.parent();
    if (!top)
        return item.name();
    while (auto parent = top->parent())
        top = parent;
    return top->name();
}

std::string itemLine(std::string_view tag, const std::string& text, const StorageItem& item)
{
    return std::string(tag) + ":" + rootName(item) + " " + text + " " + StorageItemUtil::path(item);
}

}  // namespace

bool StorageItemUtil::textLess(std::string_view a, std::string_view b)
{
    // UTF-8 byte order is code point order; plain ASCII is already in NFC.
    if (isAscii(a) && isAscii(b))
        return a < b;
    return nfc(a) < nfc(b);
}

std::string StorageItemUtil::textKey(std::string text)
{
    if (isAscii(text))
        return text;
    return nfc(text);
}

bool StorageItemUtil::sameName(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    return nfc(a) == nfc(b);
}

bool StorageItemUtil::compareByName(const StorageItem& a, const StorageItem& b)
{
    return textLess(a.displayName(), b.displayName());
}

bool StorageItemUtil::compareByDate(const StorageItem& a, const StorageItem& b)
{
    const StorageItem::Date epoch{};
    return a.date().value_or(epoch) < b.date().value_or(epoch);
}

bool StorageItemUtil::compareBySize(const StorageItem& a, const StorageItem& b)
{
    return a.size().value_or(0) < b.size().value_or(0);
}

std::string StorageItemUtil::kindKey(const StorageItem& item)
{
    if (item.isFolder())
        return FileInfo::kindText(&item);
    return FileInfo::typeDescription(FileInfo::typeIdentifier(item.displayName()));
}

bool StorageItemUtil::compareByType(const StorageItem& a, const StorageItem& b)
{
    return textLess(kindKey(a), kindKey(b));
}

std::string StorageItemUtil::path(const StorageItem& item)
{
    std::string text;
    if (!item.parent())
        return text;
    text = "/" + item.displayName();
    for (auto current = item.parent(); current; current = current->parent()) {
        if (!current->parent())
            break;
        text = "/" + current->displayName() + text;
    }
    return text;
}

std::string StorageItemUtil::pathListText(const std::vector<std::string>& paths, bool localFiles)
{
    constexpr std::size_t MAX_NAMES = 4;
    std::string text;
    for (std::size_t i = 0; i < paths.size() && i < MAX_NAMES; ++i) {
        std::string name = paths[i];
        if (!localFiles) {
            const auto parts = Path::components(name);
            if (parts.size() >= 3) {
                name.clear();
                for (std::size_t part = 2; part < parts.size(); ++part)
                    name += (part > 2 ? "/" : "") + parts[part];
            }
        }
        if (i > 0)
            text += ",";
        text += Path::removeLastSeparator(name);
    }
    if (paths.size() >= MAX_NAMES)
        text += "...";
    return text;
}

std::string StorageItemUtil::preparingTitle(const std::string& text)
{
    return text + "("
        + StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageRequestPreparing) + ")";
}

std::string StorageItemUtil::logServiceRequest(std::string_view tag, const std::string& text)
{
    applicationLog(std::string(tag) + ":" + text, Logger::LogLevel::information);
    return text;
}

std::string StorageItemUtil::logItemRequest(std::string_view tag, const std::string& text, const StorageItem& item)
{
    applicationLog(itemLine(tag, text, item), Logger::LogLevel::information);
    return text;
}

void StorageItemUtil::logItemRequestFailure(std::string_view tag, const std::string& text,
                                            const std::optional<StorageError>& error, const StorageItem& item)
{
    if (error)
        applicationLog(itemLine(tag, text, item) + " -> failed:" + error->description(), Logger::LogLevel::error);
}

void StorageItemUtil::logServiceRequestFailure(std::string_view tag, const std::string& text,
                                               const std::optional<StorageError>& error)
{
    if (error)
        applicationLog(std::string(tag) + ":" + text + " -> failed:" + error->description(), Logger::LogLevel::error);
}
