// The thread that reads one upload's source, for both upload strategies. Every part
// buffer of an upload is then made on one thread, so they come from one malloc
// arena, which reuses the block of the part before. Read on the exchanges' pool
// threads instead, each part took a fresh block from another thread's arena and
// glibc kept the freed ones: 80 MiB resident after 256 MiB, growing with the size.
// A source that blocks (one that waits for a running download) also holds this
// thread rather than a pool worker.
//
// Owner: the upload strategy (std::unique_ptr). Blocks run one at a time, in the
// order posted; `stop` lets the ones posted so far run and then ends the thread,
// which never outlives what it runs: each block holds what it needs.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/Dispatch.h"

class S3SourceReader {
public:
    S3SourceReader();
    ~S3SourceReader();
    S3SourceReader(const S3SourceReader&) = delete;
    S3SourceReader& operator=(const S3SourceReader&) = delete;

    void post(platform::Block block);
    void stop();

private:
    struct State {
        std::mutex mutex;  // guards the fields below
        std::condition_variable changed;
        std::deque<platform::Block> blocks;
        bool stopping = false;
    };
    static void run(State& state);

    std::shared_ptr<State> m_state;
};
