/*
 * Exercises the two download sinks. The memory sink appends each written chunk to one buffer. The
 * file sink writes into a temporary file in the target's folder and replaces the target only on
 * commit. Each test gets a fresh folder named after the process id and the test, made in SetUp and
 * removed in TearDown, so counting its entries reveals any leftover temporary file. The tests
 * cover the target before and after commit, block-sized growth of the temporary file, discard and
 * plain destruction, symbolic links, empty objects, and FileCreationError from construction or
 * commit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Bucketry/S3FileDownloadStream.h"
#include "Bucketry/S3MemoryDownloadStream.h"

namespace fs = std::filesystem;

namespace {

class S3DownloadStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs of the suite apart and the test name keeps tests
        // apart, so counting entries in m_dir sees only this test's files.
        m_dir = fs::temp_directory_path() / ("bucketry-sink-" + std::to_string(::getpid()) + "-"
                                             + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run with the same pid and test name left, so every test
        // starts from an empty folder.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Reads a whole file in binary mode; a file that cannot be opened gives an empty string, since
    // the stream buffer yields no characters.
    static std::string contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void put(const fs::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path m_dir;
};

TEST_F(S3DownloadStreamTest, MemorySinkCollectsChunksInOrder)
{
    S3MemoryDownloadStream sink;
    EXPECT_TRUE(sink.data().empty());
    EXPECT_TRUE(sink.write(s3Bytes("<a>")));
    // An empty chunk still counts as a successful write and adds nothing.
    EXPECT_TRUE(sink.write(s3Bytes("")));
    EXPECT_TRUE(sink.write(s3Bytes("</a>")));
    // Writes keep their order: "<a>", "" and "</a>" give "<a></a>".
    EXPECT_EQ(std::string(sink.data().begin(), sink.data().end()), "<a></a>");
}

TEST_F(S3DownloadStreamTest, FileSinkReplacesAnExistingFileOnlyWhenCommitted)
{
    const fs::path target = m_dir / "object.bin";
    // The old text is longer than the new one, so a write in place without truncation would leave
    // a visible tail after commit.
    const std::string old = "old contents that are longer than the new ones";
    put(target, old);
    S3FileDownloadStream sink(target);
    ASSERT_FALSE(sink.error());
    EXPECT_TRUE(sink.write(s3Bytes("new ")));
    EXPECT_TRUE(sink.write(s3Bytes("bytes")));
    // While it runs the target is the old file; the bytes wait beside it.
    EXPECT_EQ(contents(target), old);
    // The temporary file is made in the target's own folder, not in the system temporary folder.
    EXPECT_EQ(sink.temporaryPath().parent_path(), m_dir);
    EXPECT_TRUE(fs::exists(sink.temporaryPath()));

    // A successful commit returns no error, and afterwards the folder holds only the target, so
    // the temporary file did not stay behind.
    EXPECT_EQ(sink.commit(), std::nullopt);
    EXPECT_EQ(contents(target), "new bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

// Chunks of any size come out as the same bytes; less than a block waits in memory,
// and a file grows by a block or more at a time.
TEST_F(S3DownloadStreamTest, FileSinkGathersChunksIntoBlocks)
{
    // The sink's block size, which the loop checks the file's growth against.
    constexpr std::size_t BLOCK = S3FileDownloadStream::WRITE_BLOCK_BYTES;
    const fs::path target = m_dir / "blocks.bin";
    std::string expected;
    S3FileDownloadStream sink(target);
    // The sizes straddle the block boundary: 1 and BLOCK - 1 together make exactly one block,
    // BLOCK + 7 leaves 7 bytes waiting, and 0 is an empty write.
    for (const std::size_t size : {std::size_t(1), BLOCK - 1, BLOCK, BLOCK + 7, std::size_t(16384), 3 * BLOCK, std::size_t(0),
                                   std::size_t(5)}) {
        std::string chunk(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            chunk[i] = static_cast<char>('a' + (expected.size() + i) % 26);
        expected += chunk;
        const auto before = fs::file_size(sink.temporaryPath());
        ASSERT_TRUE(sink.write(s3Bytes(chunk))) << size;
        const auto after = fs::file_size(sink.temporaryPath());
        // At most BLOCK - 1 bytes may wait in memory. For example, after sizes 1 and BLOCK - 1 the
        // total is BLOCK, so the file must hold at least one byte, which with the next check means
        // a whole block.
        EXPECT_LT(expected.size() - after, BLOCK) << size;
        // The file either stays the same size or grows by a block or more; smaller writes to disk
        // fail here.
        EXPECT_TRUE(after == before || after - before >= BLOCK) << "grew by " << after - before << " at " << size;
    }
    // Commit must also write the bytes still held in memory, which the comparison of the whole
    // file then checks.
    EXPECT_EQ(sink.commit(), std::nullopt);
    EXPECT_EQ(contents(target), expected);
}

TEST_F(S3DownloadStreamTest, FileSinkWithoutCommitLeavesTheOldFileAndNoTemporaryOne)
{
    const fs::path target = m_dir / "kept.bin";
    put(target, "old");
    const fs::path absent = m_dir / "absent.bin";
    {
        // This sink is discarded explicitly; the second sink below is only destroyed at the end of
        // the block.
        S3FileDownloadStream discarded(target);
        EXPECT_TRUE(discarded.write(s3Bytes("partial")));
        discarded.discard();
        // The target does not exist yet, and destruction without commit must not create it.
        S3FileDownloadStream dropped(absent);
        EXPECT_TRUE(dropped.write(s3Bytes("partial")));
    }
    EXPECT_EQ(contents(target), "old");
    EXPECT_FALSE(fs::exists(absent));
    // Only kept.bin remains, so neither sink left a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(S3DownloadStreamTest, FileSinkReplacesALinkNotItsTarget)
{
    const fs::path elsewhere = m_dir / "elsewhere.txt";
    put(elsewhere, "keep me");
    const fs::path target = m_dir / "link.txt";
    // The target is a symbolic link to another file in the same folder.
    fs::create_symlink(elsewhere, target);
    {
        S3FileDownloadStream sink(target);
        ASSERT_FALSE(sink.error());
        EXPECT_TRUE(sink.write(s3Bytes("downloaded")));
        EXPECT_EQ(sink.commit(), std::nullopt);
    }
    // Commit replaces the link itself with a regular file, and the file it pointed to keeps its
    // text.
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(contents(target), "downloaded");
    EXPECT_EQ(contents(elsewhere), "keep me");
}

TEST_F(S3DownloadStreamTest, ZeroByteObjectGivesAnEmptyFile)
{
    const fs::path target = m_dir / "empty";
    {
        // No write at all happens before commit.
        S3FileDownloadStream sink(target);
        EXPECT_FALSE(sink.error());
        EXPECT_EQ(sink.commit(), std::nullopt);
    }
    // A commit with nothing written still creates the target as a regular file of size 0.
    ASSERT_TRUE(fs::is_regular_file(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(S3DownloadStreamTest, ACommitThatCannotRenameFailsAndLeavesNothing)
{
    // A folder appeared at the target while the download ran.
    const fs::path target = m_dir / "late";
    S3FileDownloadStream sink(target);
    ASSERT_FALSE(sink.error());
    EXPECT_TRUE(sink.write(s3Bytes("x")));
    // The folder is made after the sink opened its temporary file, so construction succeeded and
    // only commit can meet it.
    fs::create_directories(target / "inner");
    // Commit cannot put the file where a non-empty folder stands; it reports fileCreationError and
    // leaves the folder and its contents alone.
    EXPECT_EQ(sink.commit(), S3Error::fileCreationError());
    EXPECT_TRUE(fs::is_directory(target / "inner"));
    // The single entry left is the folder, so the temporary file was removed after the failed
    // commit.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(S3DownloadStreamTest, FileSinkFailsWithoutTouchingWhatCannotBeReplaced)
{
    // A folder at the path, with something inside it.
    const fs::path folder = m_dir / "folder";
    fs::create_directories(folder / "inner");
    put(folder / "inner" / "keep.txt", "keep");
    // A path whose folder does not exist.
    const fs::path missing = m_dir / "no-such-folder" / "file";

    // Both paths fail in the constructor: one names an existing folder, the other has no parent
    // folder.
    for (const fs::path& path : {folder, missing}) {
        S3FileDownloadStream sink(path);
        ASSERT_TRUE(sink.error()) << path;
        // This error carries only a code and a message; resource and requestId stay empty.
        EXPECT_EQ(sink.error()->code, "FileCreationError");
        EXPECT_EQ(sink.error()->message, "File Creation Error.");
        EXPECT_TRUE(sink.error()->resource.empty());
        EXPECT_TRUE(sink.error()->requestId.empty());
        // A sink that failed to open refuses every write.
        EXPECT_FALSE(sink.write(s3Bytes("x"))) << path;
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(contents(folder / "inner" / "keep.txt"), "keep");
    // The missing parent folder is not created on the way.
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

}  // namespace
