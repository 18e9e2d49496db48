// One account's request queue: runs its requests first in, first out, at most
// m_parallelCount at a time, remembers each request's state and tells its observers
// after every change. Finished requests stay until they are removed.
//
// Ownership: made with std::make_shared; the application's account entry holds it
// and every storage window of the account shares it. A running request's completion
// holds the queue and the request. Observers are held weakly, so a panel and the
// queue never keep each other alive.
//
// Threads: main thread only, no locks.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "storage/StorageRequest.h"
#include "storage/StorageRequestQueueDelegate.h"
#include "storage/StorageTypes.h"

class StorageRequestQueue : public std::enable_shared_from_this<StorageRequestQueue> {
public:
    // Walks the live list: each next() reads the queue as it is then.
    class Iterator {
    public:
        explicit Iterator(std::shared_ptr<const StorageRequestQueue> queue) : m_queue(std::move(queue)) {}
        // The next request, or none at the end.
        std::shared_ptr<StorageRequest> next();

    private:
        std::shared_ptr<const StorageRequestQueue> m_queue;
        std::size_t m_position = 0;
    };

    // A parallel count of 0 starts nothing.
    explicit StorageRequestQueue(int parallelCount) : m_parallelCount(parallelCount) {}

    // Appends the request (not yet in the queue) as waiting, starts one request if a
    // slot is free, then tells the observers.
    void add(const std::shared_ptr<StorageRequest>& request);
    // The request's state; none when the queue does not hold that request object.
    std::optional<StorageRequestState> state(const StorageRequest& request) const;
    // A waiting request becomes canceled and never runs; a processing one is asked to
    // stop and keeps its state until its completion decides; a finished one stays as
    // it is. The observers hear of it, unless the queue does not hold the request.
    void cancel(const std::shared_ptr<StorageRequest>& request);
    // Takes a request out with its state and tells the observers; nothing when the
    // queue does not hold it. A processing request is canceled first and keeps its slot
    // until its completion arrives, so the parallel count still holds.
    void remove(const std::shared_ptr<StorageRequest>& request);

    void addDelegate(const std::shared_ptr<StorageRequestQueueDelegate>& delegate);
    // Removes the first registration of that object.
    void removeDelegate(const StorageRequestQueueDelegate* delegate);

    Iterator makeIterator() const { return Iterator(shared_from_this()); }
    // The requests in queue order, as they are now.
    const std::vector<std::shared_ptr<StorageRequest>>& requests() const { return m_queue; }
    int parallelCount() const { return m_parallelCount; }

protected:
    // The start step: starts at most one waiting request, the oldest, when fewer than
    // m_parallelCount are processing.
    virtual void startRequests();

private:
    void requestDidComplete(const std::shared_ptr<StorageRequest>& request, const std::optional<StorageError>& error);
    void notifyDelegates();

    const int m_parallelCount;
    std::vector<std::shared_ptr<StorageRequest>> m_queue;
    std::unordered_map<const StorageRequest*, StorageRequestState> m_state;
    // Removed while processing, not completed yet: each still holds a slot.
    std::unordered_set<const StorageRequest*> m_removedRunning;
    std::vector<std::weak_ptr<StorageRequestQueueDelegate>> m_delegates;
};
