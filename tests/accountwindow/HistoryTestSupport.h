// What the history tests share: events to record, an accessor that answers with the
// roots the test gives it, a delegate that writes down its notices, and the places of
// the history files inside the test's home folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "accountwindow/HistoryStore.h"
#include "lib/BundleIdentifier.h"
#include "lib/DateUtil.h"
#include "platform/Dispatch.h"
#include "storage/StorageItem.h"
#include "support/TestSupport.h"

namespace historytest {

namespace fs = std::filesystem;

// A date of the form the file keeps (whole seconds, local time).
inline History::Date date(const std::string& text)
{
    return DateUtil::date(text).value();
}

struct Event {
    VellumcrateNotify::Action action = VellumcrateNotify::Action::download;
    std::optional<std::string> id = std::nullopt;
    std::optional<std::string> path = std::nullopt;
    std::optional<std::string> thumbnailPath = std::nullopt;
    bool valid = true;
    std::optional<std::string> localPath = std::nullopt;
    std::string en = "Downloaded";
    std::string ja = "ダウンロードしました";
    std::string when = "2017/05/01 10:00:00";
};

inline std::shared_ptr<const VellumcrateNotify> notify(const Event& event)
{
    std::optional<VellumcrateNotify::Meta> meta;
    if (event.thumbnailPath)
        meta = VellumcrateNotify::Meta{.etag = std::nullopt, .date = std::nullopt, .length = std::nullopt,
                                       .thumbnailPath = event.thumbnailPath};
    return std::make_shared<const VellumcrateNotify>(VellumcrateNotify{
        .valid = event.valid,
        .id = event.id,
        .room = "",
        .action = event.action,
        .path = event.path,
        .date = date(event.when),
        .message = {event.en, event.ja},
        .meta = meta,
        .localPath = event.localPath,
    });
}

inline VellumcrateNotifies notifies(const std::vector<Event>& events)
{
    VellumcrateNotifies result;
    for (const auto& event : events)
        result.push_back(notify(event));
    return result;
}

// Answers on a later turn of the main queue: the root given for the account, or an
// error for an account without one (or neither, when told to).
class FakeAccessor final : public HistoryStoreAccessor, public HisotryThumbnailDownloaderAccessor {
public:
    std::map<std::string, std::shared_ptr<StorageItem>> roots;
    bool answersNeither = false;
    // The account identifiers asked for, in call order.
    std::vector<std::string> asked;

    static StorageError noAccount() { return StorageError(StorageError::Code::loginFailed, "no such account"); }

    void internalStorageItem(const std::string& accountID, HistoryStoreAccessor::Completion completion) override
    {
        asked.push_back(accountID);
        const auto found = roots.find(accountID);
        const auto root = found == roots.end() ? nullptr : found->second;
        const bool neither = answersNeither;
        platform::DispatchQueue::main()->async([completion = std::move(completion), root, neither] {
            if (neither)
                completion(nullptr, std::nullopt);
            else if (root)
                completion(root, std::nullopt);
            else
                completion(nullptr, noAccount());
        });
    }
};

// Every notice as one line: "reload", "update <id>", "insert 0,1,2", "remove ".
class RecordingDelegate final : public HistoryStoreDelegate {
public:
    std::vector<std::string> notices;

    void historyStoreDidReload(HistoryStore&) override { notices.push_back("reload"); }
    void historyStoreDidUpdate(HistoryStore&, const std::shared_ptr<History>& history) override
    {
        notices.push_back("update " + history->id());
    }
    void historyStoreDidInsert(HistoryStore&, const std::vector<int>& indexes) override
    {
        notices.push_back("insert " + joined(indexes));
    }
    void historyStoreDidRemove(HistoryStore&, const std::vector<int>& indexes) override
    {
        notices.push_back("remove " + joined(indexes));
    }

    int count(const std::string& notice) const
    {
        return static_cast<int>(std::count(notices.begin(), notices.end(), notice));
    }

    static std::string joined(const std::vector<int>& indexes)
    {
        std::string text;
        for (const int index : indexes)
            text += (text.empty() ? "" : ",") + std::to_string(index);
        return text;
    }
};

// The folders and files as the tests expect them, spelled out rather than asked of
// the code under test.
inline fs::path historyFolder(const testsupport::TempHome& home)
{
    return home.dataHome() / applicationBundleIdentifier / "history";
}
inline fs::path historyFile(const testsupport::TempHome& home)
{
    return historyFolder(home) / "history.dat";
}
inline fs::path thumbnailsFolder(const testsupport::TempHome& home)
{
    return historyFolder(home) / "thumbnails";
}
inline fs::path thumbnailFile(const testsupport::TempHome& home, const std::string& id)
{
    return thumbnailsFolder(home) / (id + ".dat");
}

// The names in a folder, sorted; empty when it does not exist.
inline std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A store set up as the shell sets it up.
struct StoreFixture {
    std::shared_ptr<FakeAccessor> accessor = std::make_shared<FakeAccessor>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<HistoryStore> store = std::make_shared<HistoryStore>();

    StoreFixture()
    {
        store->setAccessor(accessor);
        store->setDelegate(delegate);
    }
};

inline std::vector<std::string> idsOf(const std::vector<std::shared_ptr<History>>& histories)
{
    std::vector<std::string> ids;
    for (const auto& history : histories)
        ids.push_back(history->id());
    return ids;
}

}  // namespace historytest
