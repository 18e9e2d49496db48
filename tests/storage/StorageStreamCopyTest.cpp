/*
 * Tests StorageStreamCopy, which reads a source stream in chunks of STORAGE_STREAM_COPY_CHUNK_SIZE
 * and writes each chunk to a destination. The streams are in-memory test streams that record their
 * calls and can be told to fail or to run a hook on each read. Copy wires a source of patterned
 * bytes of a given size to a fresh sink. execute returns no error on success. Every failure or
 * cancel returns an error, cancels the sink instead of closing it, and still closes the source.
 */
#include <gtest/gtest.h>

#include "storage/StorageStreamCopy.h"
#include "support/MemoryStreams.h"

namespace {

using namespace testsupport;
using Code = StorageError::Code;
constexpr std::size_t CHUNK = STORAGE_STREAM_COPY_CHUNK_SIZE;

struct Copy {
    std::shared_ptr<MemoryReadStream> source;
    // Members initialize in declaration order, so source and sink both exist before the
    // constructor body builds copy from them.
    std::shared_ptr<MemoryWriteStream> sink = std::make_shared<MemoryWriteStream>();
    std::shared_ptr<StorageStreamCopy> copy;

    explicit Copy(std::size_t size) : source(std::make_shared<MemoryReadStream>(patternBytes(size)))
    {
        copy = std::make_shared<StorageStreamCopy>(source, sink);
    }
};

// An empty source still gives one zero-length write and a close, without any read, and the
// progress stays at 0 rather than 100.
TEST(StorageStreamCopyTest, EmptySourceGivesOneEmptyWriteAndACloseWithoutReading)
{
    Copy c(0);
    EXPECT_FALSE(c.copy->execute());
    EXPECT_EQ(c.sink->events(), (std::vector<std::string>{"write 0", "close"}));
    EXPECT_EQ(c.source->readCount(), 0);
    EXPECT_EQ(c.source->closeCount(), 1);
    EXPECT_EQ(c.copy->progress(), 0.0);
}

TEST(StorageStreamCopyTest, ChunksAtTheTenMebibyteBoundaryAndProgress)
{
    // The rows are one byte below, at, and one byte above the chunk size. Only the last row needs
    // a second read, of 1 byte.
    const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> rows = {
        {CHUNK - 1, {CHUNK - 1}},
        {CHUNK, {CHUNK}},
        {CHUNK + 1, {CHUNK, 1}},
    };
    for (const auto& [size, reads] : rows) {
        Copy c(size);
        EXPECT_FALSE(c.copy->execute()) << size;
        EXPECT_EQ(c.source->readLengths(), reads) << size;
        EXPECT_EQ(c.copy->progress(), 100.0) << size;
        EXPECT_EQ(c.sink->closeCount(), 1) << size;
    }

    // 25 MiB: 10, 10 and 5 MiB, with the progress after each chunk.
    Copy c(25 * 1024 * 1024);
    std::vector<double> seen;
    // The hook runs at each read, before that chunk counts. For 25 MiB in 10 MiB chunks it sees 0,
    // 40 and 80, and the value after execute is 100.
    c.source->setOnRead([&](int) { seen.push_back(c.copy->progress()); });
    EXPECT_FALSE(c.copy->execute());
    seen.push_back(c.copy->progress());
    EXPECT_EQ(seen, (std::vector<double>{0, 40, 80, 100}));
    EXPECT_TRUE(c.sink->data() == patternBytes(25 * 1024 * 1024)) << "the bytes arrive as they were";
}

TEST(StorageStreamCopyTest, EveryFailureAndCancelEndsWithAnErrorAndACanceledDestination)
{
    struct Case {
        const char* name;
        std::function<void(Copy&)> arrange;
        Code code;
        int reads;
    };
    // An error from a stream passes through with its own code, as the first and fourth rows
    // expect.
    const StorageError readError(Code::fileCreationError, "unreadable");
    const StorageError writeError(Code::quotaExceeded, "full");
    const std::vector<Case> cases = {
        {"read fails at chunk 2 with an error", [&](Copy& c) { c.source->failRead(2, readError); },
         Code::fileCreationError, 2},
        {"read fails at chunk 2 without an error", [](Copy& c) { c.source->failRead(2, std::nullopt); },
         Code::networkError, 2},
        {"source shorter than its size", [](Copy& c) { c.source->setSize(3 * CHUNK); }, Code::networkError, 3},
        {"write fails at chunk 2", [&](Copy& c) { c.sink->failWrite(3, writeError); }, Code::quotaExceeded, 2},
        {"cancel before execute", [](Copy& c) { c.copy->cancel(); }, Code::canceled, 0},
        {"cancel during chunk 2", [](Copy& c) { c.source->setOnRead([&](int n) { if (n == 2) c.copy->cancel(); }); },
         Code::canceled, 2},
    };
    for (const auto& row : cases) {
        // The source holds 2 × CHUNK + 5 bytes, so a full copy needs three reads and every failure
        // point falls inside the copy.
        Copy c(2 * CHUNK + 5);
        row.arrange(c);
        const auto error = c.copy->execute();
        ASSERT_TRUE(error) << row.name;
        EXPECT_EQ(error->code(), row.code) << row.name << ": " << error->description();
        EXPECT_EQ(c.source->readCount(), row.reads) << row.name;
        EXPECT_EQ(c.sink->cancelCount(), 1) << row.name;
        EXPECT_EQ(c.sink->closeCount(), 0) << row.name << ": a failed copy never closes its destination";
        EXPECT_EQ(c.source->closeCount(), 1) << row.name;
    }
}

}  // namespace
