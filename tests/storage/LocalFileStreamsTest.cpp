/*
 * Tests the local-file read and write streams on their own and through StorageStreamCopy. The
 * write stream writes into a hidden sibling and replaces the target only on close. It reports
 * progress to a recording file-progress publisher installed for each test. On every failure or
 * cancel it must leave either no file or the old one untouched. Failures come from the in-memory
 * source, from cancels on the copy and from lowering the process file-size limit. Extended
 * attributes are read back directly to check the type code the stream stamps on the file it
 * writes.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/xattr.h>

#include "storage/LocalFileStorageReadStream.h"
#include "storage/LocalFileStorageWriteStream.h"
#include "storage/StorageStreamCopy.h"
#include "support/LogCapture.h"
#include "support/LocalFiles.h"
#include "support/MemoryStreams.h"
#include "support/StorageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Code = StorageError::Code;
constexpr std::size_t CHUNK = STORAGE_STREAM_COPY_CHUNK_SIZE;

// Reads the 4-byte type-code attribute as a big-endian number; for example, bytes 0, 0, 1, 2 give
// 258. A missing attribute, or one of any other length, gives nullopt.
std::optional<std::uint32_t> typeCodeOf(const fs::path& path)
{
    unsigned char b[4];
    if (getxattr(path.c_str(), LocalFileStorageWriteStream::TYPE_CODE_ATTRIBUTE, b, 4) != 4)
        return std::nullopt;
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

void limitFileSize(rlim_t size)
{
    // Past the limit a write fails with EFBIG instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // The soft limit cannot exceed the hard one, so the request is clamped; RLIM_INFINITY
    // therefore restores the hard limit.
    limit.rlim_cur = std::min(size, limit.rlim_max);
    setrlimit(RLIMIT_FSIZE, &limit);
}

class LocalFileStreamsTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        fs::create_directories(folder());
        // Each test gets a fresh publisher, and TearDown uninstalls it so later tests do not
        // report into it.
        publisher = RecordingFileProgressPublisher::install();
    }
    void TearDown() override { RecordingFileProgressPublisher::uninstall(); }

    fs::path folder() const { return home.path() / "work"; }
    std::shared_ptr<RecordingFileProgressPublisher> publisher;
};

TEST_F(LocalFileStreamsTest, CopyIntoAFileReplacesItOnlyWhenComplete)
{
    const fs::path target = folder() / "a.bin";
    writeFile(target, patternBytes(100, 9));
    // Ten bytes past one chunk takes two reads, so the check at read 2 runs while only the first
    // chunk is on disk.
    const std::size_t size = CHUNK + 10;
    const auto source = std::make_shared<MemoryReadStream>(patternBytes(size));
    const auto stream = std::make_shared<LocalFileStorageWriteStream>(target.string(), size);
    bool xattrs = true;
    source->setOnRead([&](int n) {
        if (n != 2)
            return;
        EXPECT_TRUE(readFile(target) == patternBytes(100, 9)) << "the old file stays until the close";
        // The file being written is the hidden sibling.
        const auto present = names(folder());
        ASSERT_EQ(present.size(), 2u);
        // present[0] is taken to be the sibling. On file systems without extended attributes the
        // type-code checks are skipped.
        const auto being = typeCodeOf(folder() / present[0]);
        xattrs = being.has_value();
        if (xattrs) {
            EXPECT_EQ(being, LocalFileStorageWriteStream::TYPE_CODE_BEING_WRITTEN);
        }
    });
    LogCapture log;
    EXPECT_FALSE(StorageStreamCopy(source, stream).execute());
    EXPECT_TRUE(readFile(target) == patternBytes(size));
    EXPECT_EQ(names(folder()), (std::vector<std::string>{"a.bin"}));
    if (xattrs) {
        EXPECT_EQ(typeCodeOf(target), std::optional<std::uint32_t>(0)) << "the new file had no type code";
    }
    // Progress is published once with the declared size, then completed at 0, at CHUNK and at
    // CHUNK + 10 bytes, and then withdrawn.
    EXPECT_EQ(publisher->events(),
              (std::vector<std::string>{"publish " + target.string() + " " + std::to_string(size),
                                        "completed " + target.string() + " 0",
                                        "completed " + target.string() + " " + std::to_string(CHUNK),
                                        "completed " + target.string() + " " + std::to_string(size),
                                        "unpublish " + target.string()}));
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    // On success the last log line reports the target as closed.
    EXPECT_EQ(lines.back().text, "localfile:" + target.string() + " closed");
    EXPECT_FALSE(stream->lastError());
}

TEST_F(LocalFileStreamsTest, EmptySourceMakesAnEmptyFile)
{
    const fs::path target = folder() / "empty";
    const auto stream = std::make_shared<LocalFileStorageWriteStream>(target.string(), std::nullopt);
    EXPECT_FALSE(StorageStreamCopy(std::make_shared<MemoryReadStream>(StorageBytes{}), stream).execute());
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_TRUE(publisher->events().empty()) << "no size, no progress";
}

TEST_F(LocalFileStreamsTest, FailuresLeaveNoFileOrTheOldOneUntouched)
{
    struct Case {
        const char* name;
        std::function<void(MemoryReadStream&, StorageStreamCopy&, LocalFileStorageWriteStream&)> arrange;
        Code code;
    };
    // Each row arranges one failure on the source, the copy or the process and names the code the
    // copy must return. All rows use a source of 2 * CHUNK + 3 bytes, which takes three reads of
    // data.
    const std::vector<Case> cases = {
        {"read fails at chunk 2 with an error",
         [](auto& s, auto&, auto&) { s.failRead(2, StorageError(Code::networkError, "lost")); }, Code::networkError},
        {"read fails at chunk 2 without an error", [](auto& s, auto&, auto&) { s.failRead(2, std::nullopt); },
         Code::networkError},
        {"source shorter than its size", [](auto& s, auto&, auto&) { s.setSize(3 * CHUNK); }, Code::networkError},
        // The file may not grow past the first chunk: the second write fails as on a full disk.
        {"write fails", [](auto&, auto&, auto&) { limitFileSize(CHUNK + 1); }, Code::fileCreationError},
        {"cancel before execute", [](auto&, auto& copy, auto&) { copy.cancel(); }, Code::canceled},
        {"cancel during chunk 2", [](auto& s, auto& copy, auto&) { s.setOnRead([&](int n) { if (n == 2) copy.cancel(); }); },
         Code::canceled},
    };
    // Every row runs twice: once with nothing at the target and once over an existing 1000-byte
    // file that must survive byte for byte.
    for (const bool oldFile : {false, true}) {
        for (const auto& row : cases) {
            const fs::path target = folder() / "t.bin";
            // Clears what the previous row left. Removing a path that does not exist does nothing.
            fs::remove(target);
            if (oldFile)
                writeFile(target, patternBytes(1000, 5));
            const auto source = std::make_shared<MemoryReadStream>(patternBytes(2 * CHUNK + 3));
            const auto stream = std::make_shared<LocalFileStorageWriteStream>(target.string(), std::nullopt);
            StorageStreamCopy copy(source, stream);
            row.arrange(*source, copy, *stream);
            const auto error = copy.execute();
            // Lifted as soon as execute returns, before any ASSERT can return early and leave the
            // limit on the process.
            limitFileSize(RLIM_INFINITY);
            const std::string what = std::string(row.name) + (oldFile ? " over an old file" : "");
            ASSERT_TRUE(error) << what;
            EXPECT_EQ(error->code(), row.code) << what << ": " << error->description();
            if (oldFile) {
                EXPECT_TRUE(readFile(target) == patternBytes(1000, 5)) << what << ": the old file is byte-identical";
                EXPECT_EQ(names(folder()), (std::vector<std::string>{"t.bin"})) << what;
            } else {
                EXPECT_TRUE(names(folder()).empty()) << what << ": nothing is left";
            }
        }
    }
}

TEST_F(LocalFileStreamsTest, AFolderAtTheTargetSurvivesWithItsContents)
{
    const fs::path target = folder() / "docs";
    fs::create_directories(target / "inner");
    writeFile(target / "inner" / "keep.txt", patternBytes(10));
    // A folder sits where the file should go: the copy fails with fileCreationError and the folder
    // keeps its contents.
    const auto stream = std::make_shared<LocalFileStorageWriteStream>(target.string(), 5);
    const auto error = StorageStreamCopy(std::make_shared<MemoryReadStream>(patternBytes(5)), stream).execute();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), Code::fileCreationError);
    EXPECT_TRUE(readFile(target / "inner" / "keep.txt") == patternBytes(10));
    EXPECT_EQ(names(folder()), (std::vector<std::string>{"docs"}));
}

TEST_F(LocalFileStreamsTest, WriteStreamLifecycle)
{
    const fs::path target = folder() / "x";
    {
        // Closed without a write: no file; dropped afterwards: one canceled line.
        LogCapture log;
        {
            LocalFileStorageWriteStream stream(target.string(), std::nullopt);
            stream.close();
        }
        EXPECT_FALSE(fs::exists(target));
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text, "localfile:" + target.string() + " canceled");
    }
    {
        // Dropped after writing, without a close: the partial file goes.
        LocalFileStorageWriteStream stream(target.string(), std::nullopt);
        ASSERT_TRUE(stream.write(StorageBytes{1, 2, 3}));
    }
    EXPECT_TRUE(names(folder()).empty());
    {
        // Cancel twice logs once; a write after cancel is refused.
        LogCapture log;
        LocalFileStorageWriteStream stream(target.string(), std::nullopt);
        ASSERT_TRUE(stream.write(StorageBytes{1}));
        stream.cancel();
        stream.cancel();
        EXPECT_FALSE(stream.write(StorageBytes{1}));
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(names(folder()).empty());
    }
    {
        // A missing folder on the way: fileCreationError, nothing made.
        LocalFileStorageWriteStream stream((folder() / "missing" / "x").string(), std::nullopt);
        // Missing folders on the way are not created, so the first write already fails.
        EXPECT_FALSE(stream.write(StorageBytes{1}));
        ASSERT_TRUE(stream.lastError());
        EXPECT_EQ(stream.lastError()->code(), Code::fileCreationError);
    }
}

TEST_F(LocalFileStreamsTest, ReadStream)
{
    const fs::path file = folder() / "r.bin";
    writeFile(file, patternBytes(10));
    LocalFileStorageReadStream stream(file.string());
    EXPECT_EQ(stream.size(), 10u);
    EXPECT_EQ(stream.storageItem(), nullptr);
    const auto bytes = patternBytes(10);
    EXPECT_EQ(stream.read(4), StorageBytes(bytes.begin(), bytes.begin() + 4));
    // A read returns at most what is left: after 4 of 10 bytes, 6 remain.
    EXPECT_EQ(stream.read(100)->size(), 6u) << "what remains";
    EXPECT_EQ(stream.read(100)->size(), 0u) << "an empty block at the end";
    stream.close();
    EXPECT_EQ(stream.read(3)->size(), 3u) << "after a close it starts again";
    stream.cancel();
    // After a cancel every read fails, and lastError is canceled with an empty message.
    EXPECT_FALSE(stream.read(1));
    EXPECT_EQ(stream.lastError(), StorageError(Code::canceled, ""));

    LocalFileStorageReadStream missing((folder() / "none").string());
    // A missing file reports size 0 and no error; the failure only shows once a read is tried.
    EXPECT_EQ(missing.size(), 0u);
    EXPECT_FALSE(missing.lastError()) << "no error until a read";
    EXPECT_FALSE(missing.read(1));
    ASSERT_TRUE(missing.lastError());
    EXPECT_EQ(missing.lastError()->code(), Code::fileCreationError);
}

}  // namespace
