// Texts and type facts that describe storage items in the storage windows: a date,
// a byte count, the type of a file name, the kind of a folder-like item.
// Static operations only; nothing is cached; any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class StorageItem;

class FileInfo {
public:
    using Date = std::chrono::system_clock::time_point;

    FileInfo() = delete;

    // The date in the user's locale and time zone, in the pattern of the text
    // `dateTimeFormat` of the interface language.
    static std::string dateText(Date date);

    // The count in decimal units with one decimal at most, "1.5 KB", "999 bytes";
    // always with a "." point, whatever the locale.
    static std::string sizeText(std::uint64_t size);
    // The same with the given word for the unit of counts below 1000.
    static std::string sizeText(std::uint64_t size, const std::string& bytesUnit);

    // The type of a file name's extension: the MIME type name of the desktop's MIME
    // database ("image/png"); the empty text without an extension or for an unknown one.
    static std::string typeIdentifier(const std::string& path);
    // What the desktop calls that type ("PNG image"), or the empty text.
    static std::string typeDescription(const std::string& typeIdentifier);
    // The icon-theme name of that type's icon, or the empty text.
    static std::string typeIconName(const std::string& typeIdentifier);

    // The kind of a folder-like item: the folder-kind name that its parent's
    // create-folder description gives (buckets under an S3 root), else the text of
    // `folder`. The item may be null.
    static std::string kindText(const StorageItem* item);
};
