/*
 * Runs queued requests in queue order within a slot limit and keeps each request's state. add and
 * each completion call startRequests, which starts at most one request: with a parallel count of
 * 2, three adds start the first two, and the third starts when either completes. m_queue and
 * m_state always hold the same requests; m_removedRunning counts requests already taken out of
 * both that are still running. add, remove, cancel of a held request, and each completion all end
 * by telling the observers.
 */
#include "storage/StorageRequestQueue.h"

#include <algorithm>

#include "lib/Logger.h"

namespace {
constexpr const char* LOG = "request";
}

std::shared_ptr<StorageRequest> StorageRequestQueue::Iterator::next()
{
    // The position indexes the vector as it is at each call, so requests added since the last call
    // are seen.
    const auto& list = m_queue->m_queue;
    if (m_position >= list.size())
        return nullptr;
    return list[m_position++];
}

void StorageRequestQueue::add(const std::shared_ptr<StorageRequest>& request)
{
    // A null request, or one whose object is already held, is ignored, so the same request never
    // sits in the queue twice.
    if (!request || m_state.count(request.get()))
        return;
    m_queue.push_back(request);
    m_state[request.get()] = StorageRequestState::waiting;
    startRequests();
    notifyDelegates();
}

std::optional<StorageRequestState> StorageRequestQueue::state(const StorageRequest& request) const
{
    const auto found = m_state.find(&request);
    if (found == m_state.end())
        return std::nullopt;
    return found->second;
}

void StorageRequestQueue::cancel(const std::shared_ptr<StorageRequest>& request)
{
    const auto found = request ? m_state.find(request.get()) : m_state.end();
    if (found == m_state.end())
        return;
    switch (found->second) {
    case StorageRequestState::waiting:
        // It stays in the list, but startRequests picks only waiting entries, so it never runs; no
        // slot is freed, so nothing new is started.
        found->second = StorageRequestState::canceled;
        break;
    case StorageRequestState::processing:
        // The state stays processing until the completion records the outcome.
        request->cancel();
        break;
    case StorageRequestState::completed:
    case StorageRequestState::failed:
    case StorageRequestState::canceled:
        break;
    }
    notifyDelegates();
}

void StorageRequestQueue::remove(const std::shared_ptr<StorageRequest>& request)
{
    const auto found = request ? m_state.find(request.get()) : m_state.end();
    if (found == m_state.end())
        return;
    // Read before the erase, which invalidates the iterator.
    const bool running = found->second == StorageRequestState::processing;
    m_state.erase(found);
    // Removes every equal pointer; there is at most one, because add refuses duplicates.
    std::erase(m_queue, request);
    if (running) {
        // It still counts against the limit until its completion, so nothing is started here.
        m_removedRunning.insert(request.get());
        request->cancel();
    }
    notifyDelegates();
}

void StorageRequestQueue::addDelegate(const std::shared_ptr<StorageRequestQueueDelegate>& delegate)
{
    m_delegates.push_back(delegate);
}

void StorageRequestQueue::removeDelegate(const StorageRequestQueueDelegate* delegate)
{
    // An expired entry locks to null, so it never matches a live object.
    const auto found = std::find_if(m_delegates.begin(), m_delegates.end(),
                                    [&](const auto& weak) { return weak.lock().get() == delegate; });
    if (found != m_delegates.end())
        m_delegates.erase(found);
}

void StorageRequestQueue::startRequests()
{
    // Example: with a parallel count of 2, one processing entry plus one removed entry still
    // running make 2, so nothing starts.
    const auto processing = std::count_if(m_state.begin(), m_state.end(), [](const auto& entry) {
        return entry.second == StorageRequestState::processing;
    }) + static_cast<std::ptrdiff_t>(m_removedRunning.size());
    if (processing >= m_parallelCount)
        return;
    const auto next = std::find_if(m_queue.begin(), m_queue.end(), [&](const auto& request) {
        // operator[] always finds an entry here, because every queued request has a state.
        return m_state[request.get()] == StorageRequestState::waiting;
    });
    if (next == m_queue.end())
        return;
    const std::shared_ptr<StorageRequest> request = *next;
    // Marked before execute, so the request counts against the limit from this point on.
    m_state[request.get()] = StorageRequestState::processing;
    auto self = shared_from_this();
    // The completion holds the queue and the request until it has run.
    request->execute([self, request](std::optional<StorageError> error) { self->requestDidComplete(request, error); });
}

void StorageRequestQueue::requestDidComplete(const std::shared_ptr<StorageRequest>& request,
                                             const std::optional<StorageError>& error)
{
    const auto found = m_state.find(request.get());
    // A request removed while it ran has no state left to record, only its slot to free.
    if (found == m_state.end())
        m_removedRunning.erase(request.get());
    if (found != m_state.end()) {
        // No error means completed; a cancel error means canceled; any other error means failed.
        if (!error)
            found->second = StorageRequestState::completed;
        else
            found->second = error->isCanceled() ? StorageRequestState::canceled : StorageRequestState::failed;
    }
    // Every error is logged, cancels included, as the log tag, the title and the description.
    if (error)
        applicationLog(std::string(LOG) + ":" + request->title() + " " + error->description(), Logger::LogLevel::error);
    // Fills the slot just freed with the oldest waiting request.
    startRequests();
    notifyDelegates();
}

void StorageRequestQueue::notifyDelegates()
{
    // Dead observers are pruned first, so the list does not grow.
    std::erase_if(m_delegates, [](const auto& weak) { return weak.expired(); });
    // A copy: an observer may unregister while it is told.
    const auto delegates = m_delegates;
    for (const auto& weak : delegates) {
        if (const auto delegate = weak.lock())
            delegate->storageRequestQueueDidChange(*this);
    }
}
