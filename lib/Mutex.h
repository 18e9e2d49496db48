// Locks: the interface `SyncObject`, its one implementation `Mutex` (recursive), and
// the scope guard `AutoSync`.
//
// Threads: a Mutex may be taken from any thread; the holder may take it again and it
// frees for others after as many unlocks as locks. An AutoSync belongs to the thread
// and the block that made it; it is never stored or handed on.
#pragma once

#include <mutex>

class SyncObject {
public:
    virtual ~SyncObject() = default;
    // Blocks until the lock is held.
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

class Mutex final : public SyncObject {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() override { m_syncObject.lock(); }
    void unlock() override { m_syncObject.unlock(); }

private:
    std::recursive_mutex m_syncObject;
};

// Holds the lock from construction until unlock() or the end of the scope, whichever
// comes first; it never takes the lock again. The lock must outlive the guard.
class AutoSync {
public:
    explicit AutoSync(SyncObject& syncObject) : m_syncObject(syncObject), m_locked(true) { m_syncObject.lock(); }
    ~AutoSync() { unlock(); }
    AutoSync(const AutoSync&) = delete;
    AutoSync& operator=(const AutoSync&) = delete;

    // Releases the lock early; a second call does nothing.
    void unlock()
    {
        if (m_locked) {
            m_locked = false;
            m_syncObject.unlock();
        }
    }

private:
    SyncObject& m_syncObject;
    bool m_locked;
};
