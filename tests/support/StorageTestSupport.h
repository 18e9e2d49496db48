// Running storage requests in tests: execute, pump the main queue with a time limit,
// and check the completion contract on the way (once, on the main thread, after
// execute returned, progress within 0 to 100 and never going down). Also a request
// whose completion the test decides, and a recording application object.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/Application.h"
#include "storage/FileProgressPublisher.h"
#include "storage/InternalPathToStorageItemAccessor.h"
#include "storage/StorageRequest.h"
#include "support/TestSupport.h"

namespace testsupport {

// What one execution has shown so far; filled on the main thread.
struct RequestOutcome {
    int calls = 0;
    std::optional<StorageError> error;
    bool offMainThread = false;    // a completion ran on another thread
    bool insideExecute = false;    // a completion ran before execute returned
    bool progressOutOfRange = false;
    bool progressWentDown = false;
    double lastProgress = 0;

    bool completed() const { return calls > 0; }
    // Once, on the main thread, after execute returned, with a sane progress.
    bool keptContract() const
    {
        return calls == 1 && !offMainThread && !insideExecute && !progressOutOfRange && !progressWentDown;
    }
    // A readable summary for failure messages.
    std::string summary() const;
};

// Executes the request and answers the outcome, which keeps filling as the main
// queue runs.
std::shared_ptr<RequestOutcome> startRequest(const std::shared_ptr<StorageRequest>& request);
// Pumps until the outcome has its completion or the time limit passed, sampling the
// request's progress; then pumps a little longer to catch a second completion.
// False on time-out.
bool waitForCompletion(const std::shared_ptr<StorageRequest>& request, RequestOutcome& outcome,
                       std::chrono::milliseconds timeout = 30s);
// startRequest and waitForCompletion in one; the outcome tells whether it completed.
RequestOutcome runRequest(const std::shared_ptr<StorageRequest>& request, std::chrono::milliseconds timeout = 30s);

// Runs `action` in the first turn of the main queue, from the next one on, in which
// `condition` holds, checking once per turn. Whatever that turn's work starts can
// complete only in a later turn, so the action comes before any of it.
void atFirstTurnWhere(std::function<bool()> condition, std::function<void()> action);

// A request that does nothing by itself: the test reads what was called and decides
// when and how it completes. Main thread only.
class ManualStorageRequest final : public StorageRequest {
public:
    explicit ManualStorageRequest(std::string title = "manual") : m_title(std::move(title)) {}

    std::string title() const override { return m_title; }
    double progress() const override { return m_progress; }
    void execute(Completion completion) override;
    // Counted; with completeOnCancel set, a running request completes with `canceled`.
    void cancel() override;

    void setProgress(double progress) { m_progress = progress; }
    void setCompleteOnCancel(bool on) { m_completeOnCancel = on; }
    // Posts the completion to the main queue; later calls do nothing.
    void finish(std::optional<StorageError> error = std::nullopt);

    int executeCount() const { return m_executeCount; }
    int cancelCount() const { return m_cancelCount; }
    bool running() const { return m_executeCount > 0 && !m_finished; }
    bool finished() const { return m_finished; }

private:
    std::string m_title;
    double m_progress = 0;
    bool m_completeOnCancel = false;
    bool m_finished = false;
    int m_executeCount = 0;
    int m_cancelCount = 0;
    Completion m_completion;
};

// The application's services as the storage code sees them: accounts by root item,
// and the history records it was given.
class RecordingApplication final : public Application {
public:
    struct Record {
        std::shared_ptr<Account> account;
        VellumcrateNotifies notifies;
    };

    // A new one, plugged in as Application::shared() for as long as it lives.
    static std::shared_ptr<RecordingApplication> install();

    // The root item's account: items below it answer this account.
    void setAccount(const std::shared_ptr<StorageItem>& root, std::shared_ptr<Account> account);

    std::shared_ptr<Account> accountOfStorageItem(const StorageItem& item) const override;
    void addHistories(const std::shared_ptr<Account>& account, const VellumcrateNotifies& notifies) override;

    std::vector<Record> records;

private:
    std::map<const StorageItem*, std::pair<std::weak_ptr<StorageItem>, std::shared_ptr<Account>>> m_accounts;
};

// Records every file progress published while it is plugged in:
// "publish <path> <total>", "completed <path> <count>", "unpublish <path>". Any thread.
class RecordingFileProgressPublisher final : public FileProgressPublisher,
                                              public std::enable_shared_from_this<RecordingFileProgressPublisher> {
public:
    // A new one, plugged in until uninstall().
    static std::shared_ptr<RecordingFileProgressPublisher> install();
    static void uninstall();

    std::shared_ptr<FileProgress> publish(const std::string& path, std::uint64_t total) override;
    void record(std::string event);
    std::vector<std::string> events() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// Accounts in the order added, each with its root item (null: not connected), as a
// storage window gives them to path resolution. Main thread only.
class RootsAccessor final : public InternalPathToStorageItemAccessor {
public:
    void add(std::shared_ptr<StorageItem> root);
    std::vector<std::shared_ptr<Account>> accounts() const override;
    std::shared_ptr<StorageItem> rootStorageItem(const std::shared_ptr<Account>& account) const override;

private:
    std::vector<std::pair<std::shared_ptr<Account>, std::shared_ptr<StorageItem>>> m_accounts;
};

// A distinct account identity for tests that only pass accounts around; never
// dereference it.
std::shared_ptr<Account> makeAccountToken();

}  // namespace testsupport
