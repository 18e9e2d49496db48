/*
 * Runs the local-file download and create-folder requests end to end and checks their titles,
 * progress, log lines and results. Each test works in a fresh "work" folder under the temporary
 * home made by TempHomeTest. The language is forced to English so titles can be compared with
 * English strings. The download tests feed either an in-memory sink or a real local write stream;
 * the real stream is wrapped in PausingStream so that a cancel can be issued while the copy is
 * inside its second write. runRequest drives a request to the end, while startRequest with
 * waitForCompletion lets the test act in between.
 */
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "platform/Dispatch.h"
#include "storage/LocalFileCreateFolderRequest.h"
#include "storage/LocalFileDownloadRequest.h"
#include "storage/LocalFileStorageWriteStream.h"
#include "support/LogCapture.h"
#include "support/LocalFiles.h"
#include "support/MemoryStreams.h"
#include "support/StorageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Code = StorageError::Code;

class LocalFileRequestsTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        // Saved so TearDown can put back whatever language the process had. The setting is global,
        // so leaving English in place would change every test that runs later.
        m_language = SystemInfos::language();
        SystemInfos::setLanguage(Language::en);
        fs::create_directories(folder());
    }
    void TearDown() override { SystemInfos::setLanguage(m_language); }

    fs::path folder() const { return home.path() / "work"; }

private:
    Language m_language = Language::system;
};

TEST_F(LocalFileRequestsTest, DownloadSendsTheFileOnAWorkerAndCompletesOnTheMainQueue)
{
    const fs::path file = folder() / "big.bin";
    // 25 MiB is two and a half 10 MiB chunks, so the copy makes three data writes and the last one
    // is short.
    const std::size_t size = 25 * 1024 * 1024;
    writeFile(file, patternBytes(size));
    const auto sink = std::make_shared<MemoryWriteStream>();
    const auto request = std::make_shared<LocalFileDownloadRequest>(file.string(), sink, "pipe");
    EXPECT_EQ(request->title(), StringManager::shared().string(Language::en, StringID::storageDownloadRequest,
                                                               {{"@SRC", file.string()}, {"@DST", "pipe"}}));
    std::vector<double> seen;
    std::atomic<bool> onMain{false};
    // Records the progress read at the start of each write, which reflects only the writes before
    // it. At the third write 10 of 25 MiB are done, giving 40; at the fourth 20 of 25 MiB are
    // done, giving 80.
    sink->setOnWrite([&](int) {
        if (platform::MainQueue::isMainThread())
            onMain = true;
        seen.push_back(request->progress());
    });

    LogCapture log;
    const auto outcome = runRequest(request);
    EXPECT_TRUE(outcome.keptContract()) << outcome.summary();
    EXPECT_FALSE(outcome.error);
    EXPECT_FALSE(onMain) << "the copy runs on a worker";
    // The empty first write, then 10, 10 and 5 MiB.
    EXPECT_EQ(seen, (std::vector<double>{0, 0, 40, 80}));
    EXPECT_EQ(request->progress(), 100.0);
    EXPECT_TRUE(sink->data() == patternBytes(size));
    // close must be the last event the sink receives, after all the data.
    EXPECT_EQ(sink->events().back(), "close");
    const auto lines = log.lines();
    // Exactly one debug line is logged. It gives the source path, the byte size in brackets and
    // the destination name.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 'd');
    EXPECT_EQ(lines[0].text, "localfile:download " + file.string() + "[" + std::to_string(size) + "] -> pipe");
}

// Hands every call on to a local file stream; the second write waits until the test
// has canceled, so the cancel lands in the middle of the copy.
class PausingStream final : public StorageWriteStream {
public:
    explicit PausingStream(std::shared_ptr<LocalFileStorageWriteStream> inner) : m_inner(std::move(inner)) {}
    std::optional<StorageError> lastError() const override { return m_inner->lastError(); }
    bool write(StorageByteView data) override
    {
        // The first write is the empty one, so the second is the first real chunk. The wait polls
        // every millisecond for at most 10000 tries, about ten seconds, so a test that never
        // releases still ends.
        if (++m_writes == 2) {
            reached = true;
            for (int i = 0; i < 10000 && !released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return m_inner->write(data);
    }
    void close() override { m_inner->close(); }
    void cancel() override { m_inner->cancel(); }

    // Read and written from two threads: the worker sets reached and the test sets released.
    std::atomic<bool> reached{false};
    std::atomic<bool> released{false};

private:
    std::shared_ptr<LocalFileStorageWriteStream> m_inner;
    int m_writes = 0;
};

TEST_F(LocalFileRequestsTest, CanceledDownloadIntoAFileCompletesCanceledAndLeavesNoPartialFile)
{
    const fs::path file = folder() / "src.bin";
    writeFile(file, patternBytes(25 * 1024 * 1024));
    const fs::path target = folder() / "out" / "dst.bin";
    fs::create_directories(target.parent_path());
    const auto stream = std::make_shared<PausingStream>(
        std::make_shared<LocalFileStorageWriteStream>(target.string(), std::nullopt));
    const auto request = std::make_shared<LocalFileDownloadRequest>(file.string(), stream, "dst.bin");
    request->cancel();  // before execute: nothing
    const auto outcome = startRequest(request);
    // Waits until the worker is parked inside the second write, so the cancel below arrives in the
    // middle of the copy.
    ASSERT_TRUE(pumpUntil([&] { return stream->reached.load(); }));
    request->cancel();
    // Released only after the cancel, so the parked write goes through and the copy then sees the
    // cancel before the next chunk.
    stream->released = true;
    ASSERT_TRUE(waitForCompletion(request, *outcome));
    EXPECT_TRUE(outcome->keptContract()) << outcome->summary();
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), Code::canceled);
    // Only the parked 10 MiB chunk is counted: 10 of 25 MiB gives 40.
    EXPECT_EQ(request->progress(), 40.0) << "the chunk under way finishes";
    // The out folder holds neither dst.bin nor any temporary sibling left from the copy.
    EXPECT_TRUE(fs::is_empty(target.parent_path())) << "no partial file";
}

TEST_F(LocalFileRequestsTest, DownloadOfAMissingOrEmptyFile)
{
    const auto sink = std::make_shared<MemoryWriteStream>();
    auto outcome = runRequest(std::make_shared<LocalFileDownloadRequest>((folder() / "gone").string(), sink, "x"));
    ASSERT_TRUE(outcome.error);
    // A source that does not exist fails as fileCreationError, not as fileOrFolderRemoved.
    EXPECT_EQ(outcome.error->code(), Code::fileCreationError);
    EXPECT_EQ(sink->events(), (std::vector<std::string>{"cancel"})) << "nothing copied, the destination dropped";

    writeFile(folder() / "empty", {});
    const auto emptySink = std::make_shared<MemoryWriteStream>();
    const auto request = std::make_shared<LocalFileDownloadRequest>((folder() / "empty").string(), emptySink, "x");
    outcome = runRequest(request);
    EXPECT_FALSE(outcome.error);
    // An empty source still gives one zero-length write before the close.
    EXPECT_EQ(emptySink->events(), (std::vector<std::string>{"write 0", "close"}));
    // With no bytes, progress stays at 0 even though the request succeeded.
    EXPECT_EQ(request->progress(), 0.0);
}

TEST_F(LocalFileRequestsTest, CreateFolder)
{
    writeFile(folder() / "file", {1});
    struct Case {
        fs::path path;
        std::optional<Code> code;
    };
    // Each row pairs a path with the expected error code, or none for success. The rows run in
    // order, so the second finds the folders that the first one made.
    const std::vector<Case> cases = {
        {folder() / "a" / "b" / "c", std::nullopt},  // every missing level
        {folder() / "a" / "b", std::nullopt},         // exists already
        {folder() / "file", Code::fileCreationError},
        {folder() / "file" / "below", Code::fileCreationError},
    };
    for (const auto& c : cases) {
        LogCapture log;
        const auto request = std::make_shared<LocalFileCreateFolderRequest>(c.path.string());
        EXPECT_EQ(request->title(), StringManager::shared().string(Language::en, StringID::storageCreateFolderRequest,
                                                                   {{"@SRC", c.path.string()}}));
        EXPECT_EQ(request->progress(), 0.0);
        const auto outcome = runRequest(request);
        EXPECT_TRUE(outcome.keptContract()) << c.path << ": " << outcome.summary();
        EXPECT_EQ(outcome.error ? std::optional(outcome.error->code()) : std::nullopt, c.code) << c.path;
        if (outcome.error) {
            // A failure carries the system's own message text.
            EXPECT_FALSE(outcome.error->nativeMessage().empty());
        }
        // Progress ends at 100 whether the request succeeded or failed.
        EXPECT_EQ(request->progress(), 100.0);
        const auto lines = log.lines();
        // One log line per request, written even when the creation fails.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, "localfile:create folder " + c.path.string());
    }
    EXPECT_TRUE(fs::is_directory(folder() / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_regular_file(folder() / "file"));
}

}  // namespace
