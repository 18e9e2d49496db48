#include "accountwindow/HistoryStore.h"

#include <QUuid>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <unistd.h>

#include "account/Account.h"
#include "lib/Constants.h"
#include "lib/DateUtil.h"
#include "lib/JSON.h"
#include "lib/Logger.h"
#include "lib/SystemInfos.h"
#include "platform/Dispatch.h"
#include "platform/FileIO.h"

namespace {

constexpr const char* HISTORY_FILE = "/history.dat";

void log(const std::string& text, Logger::LogLevel level)
{
    applicationLog(std::string(HistoryStore::LOG) + text, level);
}

// A new identifier: an upper-case UUID in its 36-character form.
std::string makeID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

History::Action actionOfNotify(VellumcrateNotify::Action action)
{
    switch (action) {
    case VellumcrateNotify::Action::download: return History::Action::download;
    case VellumcrateNotify::Action::put: return History::Action::upload;
    case VellumcrateNotify::Action::delete_: return History::Action::delete_;
    case VellumcrateNotify::Action::message: return History::Action::message;
    }
    return History::Action::message;
}

// A required text: throws JSON::Error when it is missing or of another type.
std::string requiredText(const JSON& element, const char* key)
{
    return element.member(key).string();
}

// An optional text: another type counts as absent.
std::optional<std::string> optionalText(const JSON& element, const char* key)
{
    const JSON value = element.member(key);
    if (value.type() != JSON::Type::string)
        return std::nullopt;
    return value.string();
}

// The entry of one element, or none when its action or date is not understood.
std::shared_ptr<HistoryStore::InternalHistory> readElement(const JSON& element)
{
    const std::string id = requiredText(element, HistoryStore::JSON_ID);
    auto notificationID = optionalText(element, HistoryStore::JSON_NOTIFICATION_ID);
    const std::string actionText = requiredText(element, HistoryStore::JSON_ACTION);
    std::string accountID = requiredText(element, HistoryStore::JSON_ACCOUNT_ID);
    auto remotePath = optionalText(element, HistoryStore::JSON_OLD_REMOTE_PATH);
    if (!remotePath)
        remotePath = optionalText(element, HistoryStore::JSON_REMOTE_PATH);
    auto localPath = optionalText(element, HistoryStore::JSON_LOCAL_PATH);
    const auto date = DateUtil::date(requiredText(element, HistoryStore::JSON_DATE));
    auto thumbnailPath = optionalText(element, HistoryStore::JSON_THUMBNAIL_PATH);
    History::Message message{requiredText(element, HistoryStore::JSON_MESSAGE_EN),
                             requiredText(element, HistoryStore::JSON_MESSAGE_JA)};
    const auto action = historyAction(actionText);
    if (!date || !action)
        return nullptr;
    const History history(std::move(notificationID), *action, std::move(accountID), std::move(remotePath), *date,
                          std::move(thumbnailPath), std::move(message), std::move(localPath));
    return std::make_shared<HistoryStore::InternalHistory>(history, id);
}

nlohmann::json textOrNull(const std::optional<std::string>& text)
{
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

nlohmann::json element(const History& history)
{
    return {
        {HistoryStore::JSON_ID, history.id()},
        {HistoryStore::JSON_NOTIFICATION_ID, textOrNull(history.notificationID)},
        {HistoryStore::JSON_ACTION, rawValue(history.action)},
        {HistoryStore::JSON_ACCOUNT_ID, history.accountID},
        {HistoryStore::JSON_REMOTE_PATH, textOrNull(history.remotePath)},
        {HistoryStore::JSON_LOCAL_PATH, textOrNull(history.localPath)},
        {HistoryStore::JSON_DATE, DateUtil::string(history.date).value_or("")},
        {HistoryStore::JSON_THUMBNAIL_PATH, textOrNull(history.thumbnailPath)},
        {HistoryStore::JSON_MESSAGE_EN, history.message.en},
        {HistoryStore::JSON_MESSAGE_JA, history.message.ja},
    };
}

std::vector<int> indexesOf(const std::vector<HistoryStore::IndexedHistory>& pairs)
{
    std::vector<int> indexes;
    indexes.reserve(pairs.size());
    for (const auto& pair : pairs)
        indexes.push_back(pair.index);
    return indexes;
}

}  // namespace

HistoryStore::InternalHistory::InternalHistory(const History& history, std::string id)
    : History(history), m_id(std::move(id))
{
}

std::string HistoryStore::historyFolderPath()
{
    return SystemInfos::createDirectory(SystemInfos::applicationDataPath() + HISTORY_FOLDER);
}

std::string HistoryStore::historyFilePath()
{
    return historyFolderPath() + HISTORY_FILE;
}

void HistoryStore::load()
{
    const std::string path = historyFilePath();
    const auto data = platform::readFile(path);
    if (!data)
        return;
    log(":load from " + path, Logger::LogLevel::debug);

    std::vector<std::shared_ptr<InternalHistory>> result;
    try {
        const JSON document(*data);
        for (const JSON& element : document.member(JSON_HISTORIES)) {
            if (auto entry = readElement(element)) {
                result.push_back(std::move(entry));
                if (result.size() >= MAX_HISTORIES)
                    break;
            }
        }
    } catch (const JSON::Error& error) {
        log(":load failed " + error.description(), Logger::LogLevel::error);
    }
    m_histories = std::move(result);
    if (const auto delegate = m_delegate.lock())
        delegate->historyStoreDidReload(*this);
}

void HistoryStore::save()
{
    if (m_removed)
        return;
    const std::string path = historyFilePath();
    nlohmann::json elements = nlohmann::json::array();
    for (const auto& history : m_histories)
        elements.push_back(element(*history));
    log(":save to " + path + " (" + std::to_string(m_histories.size()) + ")", Logger::LogLevel::debug);
    const nlohmann::json document = {{JSON_HISTORIES, std::move(elements)}};
    // A text that is not UTF-8 (a local file name can be any bytes) must not cost the
    // whole history: it is written with replacement characters.
    const std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    platform::replaceFile(path, text);
}

void HistoryStore::removeAll()
{
    m_removed = true;
    // A running download is left to finish; its file is deleted when it does.
    m_thumbnailDownloadQueue.clear();
    std::vector<IndexedHistory> pairs;
    pairs.reserve(m_histories.size());
    for (std::size_t index = 0; index < m_histories.size(); ++index)
        pairs.push_back({m_histories[index], static_cast<int>(index)});
    // Emptied before the delegate hears of it: it reads the list back at once.
    m_histories.clear();
    cleanUpRemovedHistories(pairs);
    ::unlink(historyFilePath().c_str());
}

std::vector<std::shared_ptr<History>> HistoryStore::addHistories(const Account& account,
                                                                 const VellumcrateNotifies& notifies)
{
    const std::string accountID = account.id();
    std::vector<IndexedHistory> added;
    for (const auto& notify : notifies) {
        if (!notify || !notify->valid)
            continue;
        const History history(notify->id, actionOfNotify(notify->action), accountID, notify->path, notify->date,
                              notify->meta ? notify->meta->thumbnailPath : std::nullopt,
                              History::Message{notify->message.en, notify->message.ja}, notify->localPath);
        if (history.notificationID) {
            const bool recorded =
                std::any_of(m_histories.begin(), m_histories.end(), [&](const auto& entry) {
                    return entry->accountID == accountID && entry->notificationID == history.notificationID;
                });
            if (recorded)
                continue;
        }
        if (m_removed)
            continue;
        auto entry = std::make_shared<InternalHistory>(history, makeID());
        m_histories.insert(m_histories.begin(), entry);
        added.push_back({std::move(entry), static_cast<int>(added.size())});
    }
    queueThumbnailDownloads(added);

    if (m_histories.size() > MAX_HISTORIES) {
        std::vector<IndexedHistory> oldest;
        for (std::size_t index = MAX_HISTORIES; index < m_histories.size(); ++index)
            oldest.push_back({m_histories[index], static_cast<int>(index)});
        m_histories.resize(MAX_HISTORIES);
        cleanUpRemovedHistories(oldest);
    }

    std::vector<std::shared_ptr<History>> result;
    result.reserve(added.size());
    for (const auto& pair : added)
        result.push_back(pair.history);
    return result;
}

void HistoryStore::removeHistories(const std::vector<std::string>& ids)
{
    const std::set<std::string> wanted(ids.begin(), ids.end());
    removeHistoriesWhere([&](const History& history) { return wanted.count(history.id()) > 0; });
}

void HistoryStore::removeHistoriesOfAccount(const Account& account)
{
    const std::string accountID = account.id();
    removeHistoriesWhere([&](const History& history) { return history.accountID == accountID; });
}

std::vector<std::shared_ptr<History>> HistoryStore::histories() const
{
    return {m_histories.begin(), m_histories.end()};
}

void HistoryStore::internalStorageItem(const std::string& accountID, Completion completion)
{
    if (const auto accessor = m_accessor.lock()) {
        accessor->internalStorageItem(accountID, std::move(completion));
        return;
    }
    platform::DispatchQueue::main()->async([completion = std::move(completion)] {
        completion(nullptr, StorageError(StorageError::Code::networkError, ""));
    });
}

void HistoryStore::removeHistoriesWhere(const std::function<bool(const History&)>& matches)
{
    std::vector<IndexedHistory> removed;
    for (std::size_t index = m_histories.size(); index-- > 0;) {
        if (matches(*m_histories[index])) {
            removed.push_back({m_histories[index], static_cast<int>(index)});
            m_histories.erase(m_histories.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
    cleanUpRemovedHistories(removed);
}

void HistoryStore::queueThumbnailDownloads(const std::vector<IndexedHistory>& added)
{
    for (const auto& pair : added) {
        if (!pair.history->thumbnailPath)
            continue;
        const std::weak_ptr<HisotryThumbnailDownloaderAccessor> accessor = weak_from_this();
        m_thumbnailDownloadQueue.push_back(std::make_shared<HistoryThumbnailDownloader>(accessor, pair.history));
        if (!m_thumbnailDownloadQueueIndex) {
            m_thumbnailDownloadQueueIndex = 0;
            startThumbnailDownload();
        }
    }
    if (const auto delegate = m_delegate.lock())
        delegate->historyStoreDidInsert(*this, indexesOf(added));
}

void HistoryStore::startThumbnailDownload()
{
    const auto downloader = m_thumbnailDownloadQueue.front();
    // The redraw notice goes to the delegate of the moment the download starts.
    downloader->start([store = weak_from_this(), weakDownloader = std::weak_ptr(downloader),
                       delegate = m_delegate](bool) {
        const auto self = store.lock();
        const auto finished = weakDownloader.lock();
        if (self && finished)
            self->thumbnailDownloadDidFinish(finished, delegate);
    });
}

void HistoryStore::thumbnailDownloadDidFinish(const std::shared_ptr<HistoryThumbnailDownloader>& downloader,
                                              const std::weak_ptr<HistoryStoreDelegate>& delegate)
{
    const auto& history = downloader->history();
    // The entry was removed while its download ran: the cleanup found no file then, so
    // the file the download just put in place goes now.
    if (m_removed || !contains(*history))
        removeThumbnailFile(*history);
    if (const auto target = delegate.lock())
        target->historyStoreDidUpdate(*this, history);
    if (!m_thumbnailDownloadQueue.empty() && m_thumbnailDownloadQueue.front() == downloader)
        m_thumbnailDownloadQueue.erase(m_thumbnailDownloadQueue.begin());
    m_thumbnailDownloadQueueIndex.reset();
    if (!m_thumbnailDownloadQueue.empty()) {
        m_thumbnailDownloadQueueIndex = 0;
        startThumbnailDownload();
    }
}

void HistoryStore::cleanUpRemovedHistories(const std::vector<IndexedHistory>& removed)
{
    for (const auto& pair : removed) {
        if (!pair.history->thumbnailPath)
            continue;
        const auto found = std::find_if(m_thumbnailDownloadQueue.begin(), m_thumbnailDownloadQueue.end(),
                                        [&](const auto& downloader) { return downloader->history() == pair.history; });
        if (found != m_thumbnailDownloadQueue.end()) {
            const auto position = static_cast<std::size_t>(found - m_thumbnailDownloadQueue.begin());
            if (position != m_thumbnailDownloadQueueIndex)
                m_thumbnailDownloadQueue.erase(found);
        }
        removeThumbnailFile(*pair.history);
    }
    if (const auto delegate = m_delegate.lock())
        delegate->historyStoreDidRemove(*this, indexesOf(removed));
}

bool HistoryStore::contains(const History& history) const
{
    return std::any_of(m_histories.begin(), m_histories.end(),
                       [&](const auto& entry) { return entry.get() == &history; });
}

void HistoryStore::removeThumbnailFile(const History& history)
{
    // unlink, not a general remove: only a file ever goes, never a folder.
    if (const auto path = HistoryThumbnailDownloader::thumbnailFilePath(history.id(), false))
        ::unlink(path->c_str());
}
