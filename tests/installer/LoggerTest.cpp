/*
 * Tests for installer::Logger: the line format, appending across loggers, and refusing entries
 * planted at the log's name. Each line must carry a timestamp, this process's pid, a one-letter
 * level and the message with its line feeds escaped. readFile and lines read the file back in raw
 * bytes and split it only on the line feeds the logger wrote, and head matches everything before
 * the message. Every test logs into the temporary home that testsupport::TempHomeTest provides.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <future>
#include <iostream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/Logger.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using installer::Logger;
using Level = Logger::LogLevel;
using namespace std::chrono_literals;

namespace {

// Reads in binary so that a raw carriage return comes back unchanged; a file that cannot be opened
// reads as the empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// getline splits only on '\n' and keeps any '\r' inside its line; a final line feed adds no empty
// element.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The line's head up to and with the blank after the level letter: "<date> <pid> <letter> ".
std::regex head(char letter)
{
    // The pid is this test's own, because the logger runs in the same process; head('w') matches
    // the timestamp, the pid, "w" and one blank, so match.suffix() is exactly the message.
    return std::regex(R"(^\d{4}/\d\d/\d\d-\d\d:\d\d:\d\d )" + std::to_string(getpid()) + " " + letter + " ");
}

// The owner of the planted files that belong to someone else.
constexpr uid_t NOBODY = 65534;

class HelperLoggerTest : public testsupport::TempHomeTest {
protected:
    fs::path logPath() const { return home.path() / "helper.log"; }
};

}  // namespace

TEST_F(HelperLoggerTest, LinesCarryTimePidLetterAndEscapedMessage)
{
    // written is the text expected after the head, as the bytes on disk.
    struct Case {
        const char* name;
        Level level;
        char letter;
        std::string message;
        std::string written;
    };
    // The rows show the escaping rule: every "\n" becomes backslash-n, a "\r" becomes backslash-r
    // only when a "\n" follows it, and a lone "\r" stays raw. So "x\ny\r\nz\r" is written as
    // x\ny\r\nz followed by a raw carriage return, and an empty message leaves nothing after the
    // head.
    const Case cases[] = {
        {"information", Level::information, 'i', "installer start", "installer start"},
        {"normal", Level::normal, 'n', "a\r\nb", "a\\r\\nb"},
        {"warning", Level::warning, 'w', "\n\r", std::string("\\n\r")},
        {"error", Level::error, 'e', "x\ny\r\nz\r", "x\\ny\\r\\nz\r"},
        {"debug", Level::debug, 'd', "", ""},
        {"trace", Level::trace, 't', "mkdir /opt/quillmere", "mkdir /opt/quillmere"},
    };
    {
        // The logger lives only in this block, so it is destroyed before the file is read back.
        Logger logger(logPath().string());
        ASSERT_TRUE(logger.isOpen());
        for (const auto& c : cases)
            logger.log(c.message, c.level);
    }
    const std::string text = readFile(logPath());
    // Each case is one line: split on the line feeds the logger wrote, not on escaped ones.
    const auto all = lines(text);
    // Exactly one line per call proves that no raw line feed from a message reached the file.
    ASSERT_EQ(all.size(), std::size(cases)) << text;
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& c = cases[i];
        std::smatch match;
        ASSERT_TRUE(std::regex_search(all[i], match, head(c.letter))) << c.name << ": " << all[i];
        EXPECT_EQ(match.suffix().str(), c.written) << c.name;
    }
    // The last line is terminated too, not just the lines between.
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(HelperLoggerTest, AppendsAcrossLoggersMakesMissingFileAndDropsQuietly)
{
    EXPECT_FALSE(fs::exists(logPath()));
    {
        Logger first(logPath().string());
        // The constructor already makes the file, empty, before anything is logged.
        EXPECT_TRUE(fs::is_regular_file(logPath()));
        EXPECT_EQ(fs::file_size(logPath()), 0u);
        first.log("first", Level::normal);
    }
    // A second logger on the same path appends: the file ends with both lines, not only the
    // second.
    Logger second(logPath().string());
    second.log("second", Level::normal);
    second.close();
    // Logging after close() is dropped without error; the count of two lines below shows it.
    second.log("after closing", Level::normal);

    const auto all = lines(readFile(logPath()));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].ends_with(" n first"));
    EXPECT_TRUE(all[1].ends_with(" n second"));
    // The file must not be writable by other users.
    EXPECT_EQ(fs::status(logPath()).permissions() & fs::perms::others_write, fs::perms::none);

    // Its parent folder is missing: the logger stays closed, logging is a no-op, and the folder is
    // not created.
    Logger nowhere((home.path() / "missing" / "helper.log").string());
    EXPECT_FALSE(nowhere.isOpen());
    nowhere.log("dropped", Level::normal);
    EXPECT_FALSE(fs::exists(home.path() / "missing"));
}

// What another user, or the same user earlier, left at the log's name under /tmp: the
// root-run installer must neither write through it nor hang on it.
TEST_F(HelperLoggerTest, PlantedEntriesGetNoLog)
{
    // The file the links point at; each row must leave its content unchanged.
    const fs::path other = home.path() / "other.txt";
    const std::string otherContent = "keep me\n";
    // Descriptor of a reader on the FIFO, -1 when the row opened none; it is closed and reset at
    // the end of its row.
    int reader = -1;
    struct Case {
        const char* name;
        std::function<void(const fs::path& at)> plant;
        // Rows that need root are skipped when not run as root, since giving a file to another uid
        // needs that privilege.
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"symbolic link to another file", [&](const fs::path& at) { fs::create_symlink(other, at); }},
        {"symbolic link to a missing name", [&](const fs::path& at) { fs::create_symlink(home.path() / "made-by-log", at); }},
        {"hard link to another file", [&](const fs::path& at) { fs::create_hard_link(other, at); }},
        {"folder", [&](const fs::path& at) { fs::create_directory(at); }},
        {"another user's file",
         [&](const fs::path& at) {
             std::ofstream(at, std::ios::binary) << otherContent;
             ASSERT_EQ(::chown(at.c_str(), NOBODY, NOBODY), 0);
         },
         true},
        {"FIFO with a reader",
         [&](const fs::path& at) {
             ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
             // O_NONBLOCK lets this reader open without waiting for a writer.
             reader = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
             ASSERT_GE(reader, 0);
         }},
        {"FIFO nobody reads", [&](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] row \"" << c.name << "\": giving a file to another user needs root\n";
            continue;
        }
        // Each row starts from the same known content of other.
        std::ofstream(other, std::ios::binary | std::ios::trunc) << otherContent;
        const fs::path at = home.path() / "planted.log";
        // Clears whatever the previous row left at the name.
        fs::remove_all(at);
        c.plant(at);
        // symlink_status does not follow links, so this is true for the hard link and for another
        // user's file, and false for symbolic links, folders and FIFOs.
        const bool plantedFile = fs::is_regular_file(fs::symlink_status(at));

        // Opened on a thread of its own, so that an open that blocks on the FIFO shows
        // as a failure; opening the FIFO for reading then lets it go on.
        auto opening = std::async(std::launch::async, [&] { return std::make_unique<Logger>(at.string()); });
        if (opening.wait_for(60s) != std::future_status::ready) {
            ADD_FAILURE() << "opening the log blocks";
            // Opening the FIFO for reading releases an open blocked as a writer, so the thread can
            // finish and the test goes on.
            const int release = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
            opening.wait();
            ::close(release);
        }
        {
            const auto logger = opening.get();
            EXPECT_FALSE(logger->isOpen());
            // Logging through a refused logger must write nowhere, neither to the planted entry
            // nor through it.
            logger->log("must not land", Level::normal);
        }

        EXPECT_EQ(readFile(other), otherContent);
        if (plantedFile) {
            // A planted regular file keeps exactly what it held: for the hard link that is other's
            // own content.
            EXPECT_EQ(readFile(at), otherContent);
        }
        // The dangling symbolic link must not have been followed to create its target.
        EXPECT_FALSE(fs::exists(home.path() / "made-by-log"));
        if (fs::is_directory(fs::symlink_status(at))) {
            // A planted folder must get nothing inside it.
            EXPECT_TRUE(fs::is_empty(at));
        }
        if (reader >= 0) {
            char byte = 0;
            // With O_NONBLOCK, read gives 0 or -1 when no byte arrived; a positive count means a
            // line was written into the FIFO.
            EXPECT_LE(::read(reader, &byte, 1), 0) << "the reader got a line";
            ::close(reader);
            reader = -1;
        }
        fs::remove_all(at);
    }
}
