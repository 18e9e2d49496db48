// Fetches the thumbnail image of one history entry from the storage of the entry's
// account into the entry's thumbnail file, and names that file.
//
// The thumbnail file lies in the history's "thumbnails" folder of the application data
// folder, named by the entry's identifier with ".dat", and holds the downloaded bytes
// as they came. It is written under that name with ".tmp" appended and moved into
// place only when the download has ended well, so a ".dat" file is always complete;
// an existing ".dat" is never replaced.
//
// Ownership: the history store makes one downloader per new entry with a thumbnail
// and holds it in its queue until its completion has run; while it waits, the
// closures it hands out keep it alive too. The accessor (the store) is held weakly.
// Threads: main thread only. The bytes are written by the storage backend's threads
// through the write stream; the accessor's answer and the request's completion arrive
// on the main queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "accountwindow/History.h"
#include "storage/StorageError.h"

class LocalFileStorageWriteStream;
class StorageItem;

// Where the root storage item of an account comes from; the history store. The name
// is spelled so.
class HisotryThumbnailDownloaderAccessor {
public:
    // Exactly one of the two is set.
    using Completion = std::function<void(std::shared_ptr<StorageItem>, std::optional<StorageError>)>;

    virtual ~HisotryThumbnailDownloaderAccessor() = default;

    // Answers later, on the main thread, with the root item of the account with that
    // identifier or with an error.
    virtual void internalStorageItem(const std::string& accountID, Completion completion) = 0;
};

class HistoryThumbnailDownloader : public std::enable_shared_from_this<HistoryThumbnailDownloader> {
public:
    static constexpr const char* LOG = "history";

    using Completion = std::function<void(bool)>;

    // The thumbnail file of the entry with that identifier. None for an identifier that
    // is not one plain file name ("", ".", "..", or holding "/" or NUL): a history file
    // could otherwise name any file outside the folder. `createFolder` makes the
    // thumbnails folder when it is missing.
    static std::optional<std::string> thumbnailFilePath(std::string_view historyID, bool createFolder);

    // Make it with std::make_shared: start() hands out references to itself.
    HistoryThumbnailDownloader(std::weak_ptr<HisotryThumbnailDownloaderAccessor> accessor,
                               std::shared_ptr<History> history);
    HistoryThumbnailDownloader(const HistoryThumbnailDownloader&) = delete;
    HistoryThumbnailDownloader& operator=(const HistoryThumbnailDownloader&) = delete;

    // Once per downloader. The completion runs exactly once, on the main thread and
    // never inside this call: true when the thumbnail file is in place, false when the
    // download failed (an error line is logged after it).
    void start(Completion completion);

    // The entry; the store finds a downloader by this object's identity.
    const std::shared_ptr<History>& history() const { return m_history; }

private:
    void didGetItem(const std::shared_ptr<StorageItem>& item, const std::optional<StorageError>& error,
                    const std::string& path);
    void didDownload(const std::optional<StorageError>& error,
                     const std::shared_ptr<LocalFileStorageWriteStream>& stream, const std::string& path);
    void fail(const StorageError& error);
    // Posts the completion to the main queue, then logs the error when there is one.
    void finish(bool success, std::optional<StorageError> error);

    const std::weak_ptr<HisotryThumbnailDownloaderAccessor> m_accessor;
    const std::shared_ptr<History> m_history;
    std::optional<Completion> m_completion;
};
