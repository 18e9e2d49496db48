/*
 * Runs posted blocks one at a time, in order, on one detached thread. The queue state sits in a
 * shared_ptr that the thread also holds, so the thread can finish after the reader is destroyed.
 */
#include "Bucketry/S3SourceReader.h"

#include <thread>
#include <utility>

S3SourceReader::S3SourceReader() : m_state(std::make_shared<State>())
{
    std::thread([state = m_state] { run(*state); }).detach();
}

S3SourceReader::~S3SourceReader()
{
    stop();
}

void S3SourceReader::post(platform::Block block)
{
    std::lock_guard lock(m_state->mutex);
    m_state->blocks.push_back(std::move(block));
    m_state->changed.notify_one();
}

void S3SourceReader::stop()
{
    std::lock_guard lock(m_state->mutex);
    m_state->stopping = true;
    m_state->changed.notify_one();
}

void S3SourceReader::run(State& state)
{
    std::unique_lock lock(state.mutex);
    for (;;) {
        state.changed.wait(lock, [&] { return state.stopping || !state.blocks.empty(); });
        // Stopping ends the loop only once the queue is empty, so blocks posted before stop still
        // run.
        if (state.blocks.empty())
            return;
        platform::Block block = std::move(state.blocks.front());
        state.blocks.pop_front();
        // Unlocked while the block runs, so post and stop never wait for a read.
        lock.unlock();
        block();
        block = nullptr;  // what it holds goes before the next wait
        lock.lock();
    }
}
