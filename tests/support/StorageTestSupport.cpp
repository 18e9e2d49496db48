#include "support/StorageTestSupport.h"

#include <sstream>

#include "platform/Dispatch.h"
#include "storage/StorageItem.h"

namespace testsupport {

std::string RequestOutcome::summary() const
{
    std::ostringstream text;
    text << "calls=" << calls << " error=" << (error ? error->description() : "none")
         << " offMainThread=" << offMainThread << " insideExecute=" << insideExecute
         << " progressOutOfRange=" << progressOutOfRange << " progressWentDown=" << progressWentDown
         << " lastProgress=" << lastProgress;
    return text.str();
}

std::shared_ptr<RequestOutcome> startRequest(const std::shared_ptr<StorageRequest>& request)
{
    auto outcome = std::make_shared<RequestOutcome>();
    auto returned = std::make_shared<bool>(false);
    outcome->lastProgress = request->progress();
    request->execute([outcome, returned](std::optional<StorageError> error) {
        ++outcome->calls;
        if (!platform::MainQueue::isMainThread())
            outcome->offMainThread = true;
        if (!*returned)
            outcome->insideExecute = true;
        outcome->error = std::move(error);
    });
    *returned = true;
    return outcome;
}

namespace {

void sample(const StorageRequest& request, RequestOutcome& outcome)
{
    const double progress = request.progress();
    if (progress < 0 || progress > 100)
        outcome.progressOutOfRange = true;
    if (progress < outcome.lastProgress)
        outcome.progressWentDown = true;
    outcome.lastProgress = progress;
}

}  // namespace

bool waitForCompletion(const std::shared_ptr<StorageRequest>& request, RequestOutcome& outcome,
                       std::chrono::milliseconds timeout)
{
    const bool done = pumpUntil(
        [&] {
            sample(*request, outcome);
            return outcome.completed();
        },
        timeout);
    pumpFor(20ms);
    sample(*request, outcome);
    return done;
}

RequestOutcome runRequest(const std::shared_ptr<StorageRequest>& request, std::chrono::milliseconds timeout)
{
    const auto outcome = startRequest(request);
    waitForCompletion(request, *outcome, timeout);
    return *outcome;
}

void atFirstTurnWhere(std::function<bool()> condition, std::function<void()> action)
{
    auto check = std::make_shared<std::function<void()>>();
    // The block holds itself only while it is queued; the last turn drops it.
    *check = [weakCheck = std::weak_ptr(check), condition = std::move(condition), action = std::move(action)] {
        if (condition()) {
            action();
            return;
        }
        if (auto again = weakCheck.lock())
            platform::DispatchQueue::main()->async([again] { (*again)(); });
    };
    platform::DispatchQueue::main()->async([check] { (*check)(); });
}

void ManualStorageRequest::execute(Completion completion)
{
    ++m_executeCount;
    m_completion = std::move(completion);
}

void ManualStorageRequest::cancel()
{
    ++m_cancelCount;
    if (m_completeOnCancel && running())
        finish(StorageError(StorageError::Code::canceled, ""));
}

void ManualStorageRequest::finish(std::optional<StorageError> error)
{
    if (m_finished || m_executeCount == 0)
        return;
    m_finished = true;
    auto self = std::static_pointer_cast<ManualStorageRequest>(shared_from_this());
    platform::DispatchQueue::main()->async([self, error = std::move(error)] {
        if (auto completion = std::move(self->m_completion))
            completion(error);
    });
}

std::shared_ptr<RecordingApplication> RecordingApplication::install()
{
    auto application = std::make_shared<RecordingApplication>();
    Application::setShared(application);
    return application;
}

void RecordingApplication::setAccount(const std::shared_ptr<StorageItem>& root, std::shared_ptr<Account> account)
{
    m_accounts[root.get()] = {root, std::move(account)};
}

std::shared_ptr<Account> RecordingApplication::accountOfStorageItem(const StorageItem& item) const
{
    const StorageItem* top = &item;
    std::shared_ptr<StorageItem> holder;
    while (auto parent = top->parent()) {
        holder = parent;
        top = holder.get();
    }
    const auto found = m_accounts.find(top);
    if (found == m_accounts.end() || found->second.first.expired())
        return nullptr;
    return found->second.second;
}

void RecordingApplication::addHistories(const std::shared_ptr<Account>& account, const VellumcrateNotifies& notifies)
{
    records.push_back({account, notifies});
}

namespace {

class RecordedProgress final : public FileProgress {
public:
    RecordedProgress(std::weak_ptr<RecordingFileProgressPublisher> publisher, std::string path)
        : m_publisher(std::move(publisher)), m_path(std::move(path))
    {
    }
    void setCompletedUnitCount(std::uint64_t completed) override
    {
        if (const auto publisher = m_publisher.lock())
            publisher->record("completed " + m_path + " " + std::to_string(completed));
    }
    void unpublish() override
    {
        if (const auto publisher = m_publisher.lock())
            publisher->record("unpublish " + m_path);
    }

private:
    std::weak_ptr<RecordingFileProgressPublisher> m_publisher;
    std::string m_path;
};

}  // namespace

std::shared_ptr<RecordingFileProgressPublisher> RecordingFileProgressPublisher::install()
{
    auto publisher = std::make_shared<RecordingFileProgressPublisher>();
    FileProgressPublisher::setShared(publisher);
    return publisher;
}

void RecordingFileProgressPublisher::uninstall()
{
    FileProgressPublisher::setShared(nullptr);
}

std::shared_ptr<FileProgress> RecordingFileProgressPublisher::publish(const std::string& path, std::uint64_t total)
{
    record("publish " + path + " " + std::to_string(total));
    return std::make_shared<RecordedProgress>(weak_from_this(), path);
}

void RecordingFileProgressPublisher::record(std::string event)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(event));
}

std::vector<std::string> RecordingFileProgressPublisher::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

void RootsAccessor::add(std::shared_ptr<StorageItem> root)
{
    m_accounts.emplace_back(makeAccountToken(), std::move(root));
}

std::vector<std::shared_ptr<Account>> RootsAccessor::accounts() const
{
    std::vector<std::shared_ptr<Account>> list;
    for (const auto& entry : m_accounts)
        list.push_back(entry.first);
    return list;
}

std::shared_ptr<StorageItem> RootsAccessor::rootStorageItem(const std::shared_ptr<Account>& account) const
{
    for (const auto& [candidate, root] : m_accounts) {
        if (candidate == account)
            return root;
    }
    return nullptr;
}

std::shared_ptr<Account> makeAccountToken()
{
    // An owner of its own with an address that no other token shares.
    auto owner = std::make_shared<char>(0);
    return std::shared_ptr<Account>(owner, reinterpret_cast<Account*>(owner.get()));
}

}  // namespace testsupport
