// A completion of the application-facing API (`S3`, `S3Bucket`): it must come once,
// on the main thread, and only after the call that started it has returned. Tests run
// on the main thread, so the wait pumps the main queue that delivers it.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "S3TestAccount.h"

namespace s3test {

template <class T>
class MainCompletion {
public:
    // To call from the completion.
    void set(T value) const
    {
        if (!*m_returned)
            *m_early = true;
        m_done->set(std::move(value));
    }
    // To call as soon as the operation has returned.
    void returned() const { *m_returned = true; }

    // Waits for the completion and checks how it came.
    T wait() const
    {
        EXPECT_TRUE(m_done->wait()) << "no completion";
        if (!m_done->done())
            return T{};
        EXPECT_EQ(m_done->calls(), 1);
        EXPECT_EQ(m_done->thread(), std::this_thread::get_id()) << "not on the main thread";
        EXPECT_FALSE(*m_early) << "came before the call returned";
        return m_done->value();
    }

private:
    std::shared_ptr<Completed<T>> m_done = std::make_shared<Completed<T>>();
    std::shared_ptr<std::atomic<bool>> m_returned = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> m_early = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace s3test
