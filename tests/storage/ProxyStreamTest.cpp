/*
 * Checks ProxyStream as a bounded buffer whose writer and reader block each other: a write waits
 * once LIMIT bytes are buffered, and a read waits until its whole length is there. The source
 * item's size decides when the data is complete. A read that would reach that size waits for the
 * writer's close, and a byte beyond it fails the pipe with networkError. fail() and an early
 * reader close wake every waiter for good. The futures from std::async block in their destructors,
 * so the tests wake each call they leave blocked.
 */
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include "storage/ProxyStream.h"
#include "support/MemoryStreams.h"
#include "support/StorageItemStub.h"

// The pipe between a copy's download and its upload. Blocking calls run on helper
// threads; a call that must stay blocked is checked after a short wait (a pass under
// load can only be late, never wrong), one that must return gets a generous bound.
namespace {

using namespace testsupport;
using namespace std::chrono_literals;
using Code = StorageError::Code;

constexpr std::size_t MiB = 1024 * 1024;
constexpr std::size_t LIMIT = PROXY_STREAM_WRITE_LIMIT_SIZE;

// A source item whose size() gives the pipe its expected length.
class SizedFile final : public StorageItemStub {
public:
    explicit SizedFile(std::uint64_t size) : m_size(size) {}
    std::string displayName() const override { return "source.bin"; }
    std::optional<std::uint64_t> size() const override { return m_size; }

private:
    std::uint64_t m_size;
};

std::shared_ptr<ProxyStream> makePipe(std::uint64_t size)
{
    return std::make_shared<ProxyStream>(std::make_shared<SizedFile>(size), std::make_shared<StorageItemStub>());
}

template <class T>
bool returns(std::future<T>& future)
{
    return future.wait_for(30s) == std::future_status::ready;
}

template <class T>
bool staysBlocked(std::future<T>& future)
{
    return future.wait_for(150ms) == std::future_status::timeout;
}

TEST(ProxyStreamTest, AWriteBlocksOnceTheBufferReachesThirtyTwoMebibytesUntilAReadMakesRoom)
{
    const auto pipe = makePipe(100 * MiB);
    // LIMIT - 1 bytes stay below the limit, so the first write returns at once. The 1-byte write
    // that brings the buffer to exactly LIMIT (32 MiB) blocks until a read takes the buffer below
    // it again.
    const StorageBytes below(LIMIT - 1, 7);
    auto first = std::async(std::launch::async, [&] { return pipe->write(below); });
    ASSERT_TRUE(returns(first)) << "33,554,431 bytes buffered: no wait";
    EXPECT_TRUE(first.get());

    const StorageBytes one(1, 8);
    auto second = std::async(std::launch::async, [&] { return pipe->write(one); });
    EXPECT_TRUE(staysBlocked(second)) << "33,554,432 bytes buffered: the writer waits";

    const auto taken = pipe->read(1);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->size(), 1u);
    ASSERT_TRUE(returns(second)) << "a read below the limit wakes the writer";
    EXPECT_TRUE(second.get());
    EXPECT_FALSE(pipe->lastError());
}

TEST(ProxyStreamTest, AReadWaitsForItsWholeLengthAndLeavesTheRestBuffered)
{
    const auto pipe = makePipe(100 * MiB);
    const StorageBytes data = patternBytes(11 * MiB);
    // quarter is 2,621,440 bytes. Three writes buffer 7.5 MiB and leave the 10 MiB read waiting.
    // The fourth adds the remaining 3.5 MiB, so the read gets its 10 MiB and the last MiB stays
    // buffered.
    const std::size_t quarter = 10 * MiB / 4;

    auto read = std::async(std::launch::async, [&] { return pipe->read(10 * MiB); });
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pipe->write(StorageByteView(data.data() + i * quarter, quarter)));
        EXPECT_TRUE(staysBlocked(read)) << "after " << i + 1 << " of four writes";
    }
    // The fourth write brings the 11th MiB along.
    ASSERT_TRUE(pipe->write(StorageByteView(data.data() + 3 * quarter, data.size() - 3 * quarter)));
    ASSERT_TRUE(returns(read));
    const auto bytes = read.get();
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(*bytes == StorageBytes(data.begin(), data.begin() + 10 * MiB));

    const auto rest = pipe->read(MiB);
    ASSERT_TRUE(rest);
    EXPECT_TRUE(*rest == StorageBytes(data.begin() + 10 * MiB, data.end()));
    EXPECT_EQ(pipe->bytesWritten(), 11 * MiB);
    EXPECT_EQ(pipe->bytesRead(), 11 * MiB);
}

TEST(ProxyStreamTest, FailWakesABlockedWriterAndABlockedReaderForGood)
{
    const auto writerPipe = makePipe(100 * MiB);
    // A single write of exactly LIMIT bytes blocks as well.
    auto write = std::async(std::launch::async, [&] { return writerPipe->write(StorageBytes(LIMIT, 1)); });
    ASSERT_TRUE(staysBlocked(write));
    writerPipe->fail();
    ASSERT_TRUE(returns(write));
    EXPECT_FALSE(write.get()) << "the woken write tells the writer to stop";

    const auto readerPipe = makePipe(100 * MiB);
    auto read = std::async(std::launch::async, [&] { return readerPipe->read(MiB); });
    ASSERT_TRUE(staysBlocked(read));
    readerPipe->fail();
    ASSERT_TRUE(returns(read));
    EXPECT_FALSE(read.get());

    // Afterwards nothing waits: writes answer false (also over the limit), reads none,
    // even with the asked bytes buffered.
    EXPECT_FALSE(writerPipe->write(StorageBytes(10, 1)));
    EXPECT_FALSE(writerPipe->read(10));
    EXPECT_FALSE(readerPipe->read(0));
    // Through either interface, each pipe reports canceled with an empty native message, whether
    // its blocked call was a write or a read.
    for (const auto& pipe : {writerPipe, readerPipe}) {
        const std::shared_ptr<StorageWriteStream> writeSide = pipe;
        const std::shared_ptr<StorageReadStream> readSide = pipe;
        ASSERT_TRUE(writeSide->lastError());
        EXPECT_EQ(writeSide->lastError()->code(), Code::canceled);
        ASSERT_TRUE(readSide->lastError());
        EXPECT_EQ(readSide->lastError()->code(), Code::canceled);
        EXPECT_EQ(readSide->lastError()->nativeMessage(), "");
    }
}

TEST(ProxyStreamTest, AfterAShortCloseOfTheWriterTheBufferedBytesStillReadAndAShortReadGivesNone)
{
    const auto pipe = makePipe(10);
    // An empty write is accepted; the writer then closes after 6 of the 10 listed bytes.
    EXPECT_TRUE(pipe->write(StorageBytes()));
    EXPECT_TRUE(pipe->write(patternBytes(6)));
    const std::shared_ptr<StorageWriteStream> writeSide = pipe;
    writeSide->close();

    const auto first = pipe->read(4);
    ASSERT_TRUE(first);
    EXPECT_TRUE(*first == patternBytes(4));
    EXPECT_FALSE(pipe->read(4)) << "two bytes are left, four were asked for";
    // The reader learns why: the source ended before its listed size.
    ASSERT_TRUE(pipe->lastError());
    EXPECT_EQ(pipe->lastError()->code(), Code::networkError);
}

TEST(ProxyStreamTest, ASourceLongerThanItsSizeFailsThePipeAndTheLastBytesWaitForTheClose)
{
    {
        // Growth shows at the write that passes the size; a waiting reader wakes empty.
        const auto pipe = makePipe(10);
        auto read = std::async(std::launch::async, [&] { return pipe->read(10); });
        ASSERT_TRUE(pipe->write(patternBytes(8)));
        EXPECT_FALSE(pipe->write(patternBytes(4)));
        ASSERT_TRUE(returns(read));
        EXPECT_FALSE(read.get());
        ASSERT_TRUE(pipe->lastError());
        EXPECT_EQ(pipe->lastError()->code(), Code::networkError);
        // The download then cancels its stream; the reason stays.
        const std::shared_ptr<StorageWriteStream> writeSide = pipe;
        // Cancelling after the failure keeps networkError as the recorded reason.
        writeSide->cancel();
        EXPECT_EQ(pipe->lastError()->code(), Code::networkError);
    }
    {
        // All listed bytes are in, but more may follow: the last read waits for the close.
        const auto pipe = makePipe(10);
        ASSERT_TRUE(pipe->write(patternBytes(10)));
        auto read = std::async(std::launch::async, [&] { return pipe->read(10); });
        // The ten buffered bytes equal the source's size, yet the read waits, because only the
        // close confirms that nothing more follows. Here an extra byte fails the pipe instead.
        EXPECT_TRUE(staysBlocked(read));
        EXPECT_FALSE(pipe->write(patternBytes(1)));
        ASSERT_TRUE(returns(read));
        EXPECT_FALSE(read.get()) << "the upload never gets the last bytes of a grown source";
    }
    {
        const auto pipe = makePipe(10);
        ASSERT_TRUE(pipe->write(patternBytes(10)));
        auto read = std::async(std::launch::async, [&] { return pipe->read(10); });
        EXPECT_TRUE(staysBlocked(read));
        pipe->closeWriter();
        ASSERT_TRUE(returns(read));
        const auto bytes = read.get();
        ASSERT_TRUE(bytes);
        EXPECT_TRUE(*bytes == patternBytes(10));
        const std::shared_ptr<StorageReadStream> readSide = pipe;
        readSide->close();
        EXPECT_FALSE(pipe->lastError()) << "a complete transfer ends without an error";
    }
}

TEST(ProxyStreamTest, AReaderThatClosesEarlyFreesABlockedWriter)
{
    const auto pipe = makePipe(100 * MiB);
    auto write = std::async(std::launch::async, [&] { return pipe->write(StorageBytes(LIMIT, 1)); });
    ASSERT_TRUE(staysBlocked(write));
    const std::shared_ptr<StorageReadStream> readSide = pipe;
    readSide->close();
    ASSERT_TRUE(returns(write));
    EXPECT_FALSE(write.get()) << "nobody reads the rest";
    ASSERT_TRUE(pipe->lastError());
    EXPECT_EQ(pipe->lastError()->code(), Code::networkError);
}

TEST(ProxyStreamTest, EmptyCallsSizeAndItemAnswerAtOnce)
{
    const auto source = std::make_shared<SizedFile>(5);
    const auto pipe = std::make_shared<ProxyStream>(source, std::make_shared<StorageItemStub>());
    // With five bytes listed and none written, read(0) does not reach the size, so it returns an
    // empty value at once. The read(0) of an empty source later waits instead.
    EXPECT_EQ(pipe->size(), 5u);
    EXPECT_EQ(pipe->storageItem(), source);
    EXPECT_TRUE(pipe->write(StorageBytes()));
    const auto none = pipe->read(0);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(pipe->lastError());

    // A source without a size counts as empty: any byte is one too many.
    const auto unsized = std::make_shared<ProxyStream>(std::make_shared<StorageItemStub>(),
                                                       std::make_shared<StorageItemStub>());
    EXPECT_EQ(unsized->size(), 0u);
    EXPECT_FALSE(unsized->write(patternBytes(1)));
}

TEST(ProxyStreamTest, OddChunksOnTwoThreadsArriveByteExact)
{
    // chunk runs 1, 4, 13, 40 and so on, so the first write lengths are 2, 5, 14 and 41 bytes. The
    // modulo keeps each length between 1 byte and 7 MiB. The total of 40 MiB + 12345 bytes passes
    // LIMIT, so the writer blocks and wakes along the way.
    constexpr std::size_t size = 40 * MiB + 12345;
    const StorageBytes data = patternBytes(size, 9);
    const auto pipe = makePipe(size);
    std::thread writer([&] {
        std::size_t done = 0;
        for (std::size_t chunk = 1; done < size; chunk = chunk * 3 + 1) {
            const std::size_t length = std::min(chunk % (7 * MiB) + 1, size - done);
            if (!pipe->write(StorageByteView(data.data() + done, length)))
                break;
            done += length;
        }
        // The writer closes even after a failed write, so a reader that is still waiting wakes.
        pipe->closeWriter();
    });
    StorageBytes received;
    while (received.size() < size) {
        // The last read asks only for what remains, since a read longer than the rest gets none
        // once the writer closes.
        const std::size_t length = std::min<std::size_t>(3 * MiB + 17, size - received.size());
        const auto bytes = pipe->read(length);
        if (!bytes)
            break;
        received.insert(received.end(), bytes->begin(), bytes->end());
    }
    writer.join();
    EXPECT_EQ(received.size(), size);
    EXPECT_TRUE(received == data);
    EXPECT_FALSE(pipe->lastError());
}

TEST(ProxyStreamTest, AReadLongerThanTheLimitCompletesWhileTheWriterSendsOneMebibyteAtATime)
{
    // 40 MiB is more than LIMIT, the point at which writes block, so this read must complete
    // without its whole length ever being buffered at once. It is checked for both the copying
    // write and the moving take.
    constexpr std::size_t length = 40 * MiB;
    for (const bool handsOver : {false, true}) {
        SCOPED_TRACE(handsOver ? "take" : "write");
        // The source lists 41 MiB. i runs from 0 to 40, and each chunk is filled with its index,
        // so the read takes the first 40 MiB and one MiB remains.
        const auto pipe = makePipe(length + MiB);
        auto writer = std::async(std::launch::async, [&] {
            for (std::size_t i = 0; i <= length / MiB; ++i) {
                StorageBytes chunk(MiB, static_cast<std::uint8_t>(i));
                if (!(handsOver ? pipe->take(std::move(chunk)) : pipe->write(chunk)))
                    return false;
            }
            pipe->closeWriter();
            return true;
        });
        auto reader = std::async(std::launch::async, [&] { return pipe->read(length); });
        if (!returns(reader)) {
            // Failing the pipe wakes both threads; otherwise the std::async futures would block in
            // their destructors and the test would hang instead of failing.
            pipe->fail();
            FAIL() << "the read of 40 MiB never completed";
        }
        const auto bytes = reader.get();
        ASSERT_TRUE(bytes);
        ASSERT_EQ(bytes->size(), length);
        // The first byte of each MiB equals its index, proving that the chunks arrive in order.
        for (std::size_t i = 0; i < length / MiB; ++i)
            EXPECT_EQ((*bytes)[i * MiB], i) << i;
        const auto last = pipe->read(MiB);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->front(), length / MiB);
        ASSERT_TRUE(returns(writer));
        EXPECT_TRUE(writer.get());
        EXPECT_TRUE(pipe->read(0)) << "the end is confirmed once the writer closed";
    }
}

TEST(ProxyStreamTest, AnEmptySourceConfirmsItsEndOnlyAtTheWritersCloseAndFailsWhenItGrew)
{
    // With size 0, even read(0) reaches the size, so it waits for the close. An empty write
    // followed by the close confirms the end, while a 10-byte write fails the pipe and the read
    // gets none.
    for (const bool grows : {false, true}) {
        SCOPED_TRACE(grows ? "grows" : "stays empty");
        const auto pipe = makePipe(0);
        auto end = std::async(std::launch::async, [&] { return pipe->read(0).has_value(); });
        EXPECT_TRUE(staysBlocked(end)) << "the end waits for the writer";
        if (grows) {
            EXPECT_FALSE(pipe->write(StorageBytes(10, 1)));
        } else {
            EXPECT_TRUE(pipe->write(StorageByteView()));
            pipe->closeWriter();
        }
        ASSERT_TRUE(returns(end));
        EXPECT_EQ(end.get(), !grows);
    }
}

}  // namespace
