/*
 * Checks the file upload source, which opens a file once and records its size at that moment. It
 * hands out bytes in order, either through read, which returns a new buffer, or through readInto,
 * which refills a buffer the caller owns. A read at the end gives an empty buffer rather than no
 * value. A path that cannot be opened leaves an error, a size of 0, and read returning no value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Bucketry/S3FileUploadStream.h"

namespace fs = std::filesystem;

namespace {

class S3FileUploadStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pid and the test name keep concurrent runs and separate tests in their own folders,
        // and the folder is emptied before use.
        m_dir = fs::temp_directory_path() / ("bucketry-source-" + std::to_string(::getpid()) + "-"
                                             + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static std::string text(const std::optional<S3Bytes>& bytes)
    {
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
    }

    fs::path m_dir;
};

TEST_F(S3FileUploadStreamTest, ReadsTheFileInPiecesThenNothingMore)
{
    const fs::path path = m_dir / "source.bin";
    std::ofstream(path, std::ios::binary) << "0123456789";
    S3FileUploadStream stream(path);
    ASSERT_FALSE(stream.error());
    EXPECT_EQ(stream.size(), 10u);
    EXPECT_EQ(text(stream.read(4)), "0123");
    // A zero-byte read gives an empty buffer, not no value, and does not move the position: the
    // next read still starts at "4".
    EXPECT_EQ(text(stream.read(0)), "");
    // Asking for more than remains returns the 6 bytes that are left.
    EXPECT_EQ(text(stream.read(100)), "456789");
    EXPECT_EQ(text(stream.read(4)), "");
    // The size is the one seen when the stream was made.
    std::ofstream(path, std::ios::binary | std::ios::app) << "more";
    EXPECT_EQ(stream.size(), 10u);
}

TEST_F(S3FileUploadStreamTest, ReadsIntoABufferThatHeldTheBytesBefore)
{
    const fs::path path = m_dir / "source.bin";
    std::ofstream(path, std::ios::binary) << "0123456789";
    S3FileUploadStream stream(path);
    // The buffer starts with 6 bytes, so the checks show readInto resizes it to what was read
    // rather than overwriting only a prefix.
    S3Bytes buffer{'x', 'x', 'x', 'x', 'x', 'x'};
    ASSERT_TRUE(stream.readInto(buffer, 4));
    EXPECT_EQ(text(buffer), "0123");
    ASSERT_TRUE(stream.readInto(buffer, 100));
    EXPECT_EQ(text(buffer), "456789");
    ASSERT_TRUE(stream.readInto(buffer, 4));
    // At the end of the file readInto still reports success and leaves the buffer empty.
    EXPECT_EQ(text(buffer), "");
}

TEST_F(S3FileUploadStreamTest, UnopenableSourcesGiveFileOpenError)
{
    const fs::path unreadable = m_dir / "unreadable";
    std::ofstream(unreadable) << "secret";
    // With every permission removed, the open fails for any user but root.
    fs::permissions(unreadable, fs::perms::none);
    const bool isRoot = ::geteuid() == 0;

    // A missing file, a directory and the unreadable file must all fail the same way.
    for (const fs::path& path : {m_dir / "missing", m_dir, unreadable}) {
        if (path == unreadable && isRoot)
            continue;  // root reads it anyway
        S3FileUploadStream stream(path);
        ASSERT_TRUE(stream.error()) << path;
        EXPECT_EQ(*stream.error(), S3Error("FileOpenError", "File Open Error.")) << path;
        EXPECT_EQ(stream.size(), 0u) << path;
        EXPECT_FALSE(stream.read(10)) << path;
    }
}

}  // namespace
