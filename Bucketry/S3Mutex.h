// A recursive lock: the thread that holds it may take it again. Usable with
// std::lock_guard and std::unique_lock.
#pragma once

#include <mutex>

class S3Mutex {
public:
    S3Mutex() = default;
    S3Mutex(const S3Mutex&) = delete;
    S3Mutex& operator=(const S3Mutex&) = delete;

    void lock() { m_syncObject.lock(); }
    bool try_lock() { return m_syncObject.try_lock(); }
    void unlock() { m_syncObject.unlock(); }

private:
    std::recursive_mutex m_syncObject;
};
