// The application's history: at most 1000 entries, newest first, made from the events
// that reach the application, with a thumbnail file for each entry whose event names a
// thumbnail. The store fetches thumbnails one at a time, keeps the list in
// "history/history.dat" of the application data folder (read by load() at start,
// written by save() at shutdown) and tells its delegate of every change.
//
// Ownership: the application shell owns the one store (std::make_shared: the store
// hands its thumbnail downloaders a weak reference to itself). Its accessor and its
// delegate are held weakly; entries are shared with whoever reads them.
// Threads: main thread only, no locks. Thumbnail downloads run in the storage backends
// and finish on the main queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accountwindow/History.h"
#include "accountwindow/HistoryThumbnailDownloader.h"
#include "storage/StorageError.h"
#include "storage/VellumcrateNotify.h"

class Account;
class HistoryStore;
class StorageItem;

// What the store asks of the application shell.
class HistoryStoreAccessor {
public:
    using Completion = HisotryThumbnailDownloaderAccessor::Completion;

    virtual ~HistoryStoreAccessor() = default;

    // The root storage item of the account with that identifier, made for work of the
    // application's own (not a storage window's); answered later, on the main thread,
    // with the item or an error.
    virtual void internalStorageItem(const std::string& accountID, Completion completion) = 0;
};

// Told of every change of the store's list; the account window's controller. Each
// notice is sent only while a delegate is set.
class HistoryStoreDelegate {
public:
    virtual ~HistoryStoreDelegate() = default;

    // The whole list was replaced.
    virtual void historyStoreDidReload(HistoryStore& store) = 0;
    // The entry's thumbnail download ended (well or not); its row is to be redrawn.
    virtual void historyStoreDidUpdate(HistoryStore& store, const std::shared_ptr<History>& history) = 0;
    // Entries were inserted at these indexes of the new list.
    virtual void historyStoreDidInsert(HistoryStore& store, const std::vector<int>& indexes) = 0;
    // Entries were removed from these indexes of the list as it was before.
    virtual void historyStoreDidRemove(HistoryStore& store, const std::vector<int>& indexes) = 0;
};

class HistoryStore : public HisotryThumbnailDownloaderAccessor, public std::enable_shared_from_this<HistoryStore> {
public:
    // An entry of the store: a History with the store's identifier. Every entry the
    // store keeps or hands out is one; callers see it as a History.
    class InternalHistory final : public History {
    public:
        // Copies the eight fields of `history`.
        InternalHistory(const History& history, std::string id);

        std::string id() const override { return m_id; }

    private:
        const std::string m_id;
    };

    // An entry with its position in the list (before the removal, for a removal).
    struct IndexedHistory {
        std::shared_ptr<InternalHistory> history;
        int index = 0;
    };

    static constexpr const char* LOG = "history";
    static constexpr const char* JSON_HISTORIES = "histories";
    static constexpr const char* JSON_ID = "id";
    static constexpr const char* JSON_NOTIFICATION_ID = "notificationid";
    static constexpr const char* JSON_ACTION = "action";
    static constexpr const char* JSON_ACCOUNT_ID = "accountid";
    static constexpr const char* JSON_REMOTE_PATH = "remotepath";
    static constexpr const char* JSON_LOCAL_PATH = "localpath";
    // Read, never written; it wins over JSON_REMOTE_PATH.
    static constexpr const char* JSON_OLD_REMOTE_PATH = "path";
    static constexpr const char* JSON_DATE = "date";
    static constexpr const char* JSON_THUMBNAIL_PATH = "thumbnailpath";
    static constexpr const char* JSON_MESSAGE_EN = "message_en";
    static constexpr const char* JSON_MESSAGE_JA = "message_ja";
    static constexpr std::size_t MAX_HISTORIES = 1000;

    HistoryStore() = default;
    ~HistoryStore() override = default;
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // The history folder (made when missing) and the history file in it.
    static std::string historyFolderPath();
    static std::string historyFilePath();

    // Set the accessor before any entry is added: thumbnails are fetched through it.
    void setAccessor(std::weak_ptr<HistoryStoreAccessor> accessor) { m_accessor = std::move(accessor); }
    void setDelegate(std::weak_ptr<HistoryStoreDelegate> delegate) { m_delegate = std::move(delegate); }

    // Replaces the entries by the file's, at most 1000, and tells the delegate to
    // reload. A file that cannot be read changes nothing and tells nothing; a broken
    // one keeps the entries read before the fault and logs the fault.
    virtual void load();
    // Writes the file atomically; nothing after removeAll(). Failures are silent.
    virtual void save();
    // Removes every entry, their thumbnail files and the history file; from then on the
    // store neither adds nor saves.
    virtual void removeAll();

    // Records the valid events of the account that are not already recorded (same
    // account and notification identifier) and answers the new entries in event
    // order; the last event's entry ends up first in the list. The oldest entries
    // beyond 1000 go.
    std::vector<std::shared_ptr<History>> addHistories(const Account& account, const VellumcrateNotifies& notifies);
    // Removes the entries with these identifiers (History::id()).
    void removeHistories(const std::vector<std::string>& ids);
    void removeHistoriesOfAccount(const Account& account);

    // The entries, newest first.
    std::vector<std::shared_ptr<History>> histories() const;

    // Passed on to the accessor; a gone accessor answers networkError at once.
    void internalStorageItem(const std::string& accountID, Completion completion) override;

private:
    void queueThumbnailDownloads(const std::vector<IndexedHistory>& added);
    void startThumbnailDownload();
    void thumbnailDownloadDidFinish(const std::shared_ptr<HistoryThumbnailDownloader>& downloader,
                                    const std::weak_ptr<HistoryStoreDelegate>& delegate);
    void cleanUpRemovedHistories(const std::vector<IndexedHistory>& removed);
    // Takes out the entries that match, last first, and cleans up after them.
    void removeHistoriesWhere(const std::function<bool(const History&)>& matches);
    bool contains(const History& history) const;
    static void removeThumbnailFile(const History& history);

    std::weak_ptr<HistoryStoreAccessor> m_accessor;
    std::weak_ptr<HistoryStoreDelegate> m_delegate;
    std::vector<std::shared_ptr<InternalHistory>> m_histories;
    // The running download first.
    std::vector<std::shared_ptr<HistoryThumbnailDownloader>> m_thumbnailDownloadQueue;
    // 0 while a download runs, none while the queue is idle.
    std::optional<std::size_t> m_thumbnailDownloadQueueIndex;
    bool m_removed = false;
};
