/*
 * Tests Logger, which writes lines into a file under a temporary home. The checks cover the line
 * format, level filtering, escaping, rotation by size, behavior on a failed copy or a missing
 * folder, stop semantics, and the process-wide application logger. Each test builds a Logger on
 * the live path, logs, then calls stop(), which writes whatever is queued. Only then does the test
 * read the file.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

#include "lib/Logger.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using Level = Logger::LogLevel;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The text of a line after its time stamp, level letter and spaces.
std::string body(const std::string& line) { return line.size() > 22 ? line.substr(22) : ""; }

class LoggerTest : public testsupport::TempHomeTest {
protected:
    fs::path folder() const { return home.path() / "log"; }
    fs::path live() const { return folder() / "quillmere.log"; }
    // Numbered files are named through Logger::rotatedPath, so the test follows its naming rules.
    fs::path numbered(int n) const { return Logger::rotatedPath(live().string(), n); }

    void SetUp() override { fs::create_directories(folder()); }
};

// Listed from most to least severe. Their letters in a line are e, w, n, i, d and t in that order.
constexpr Level ALL_LEVELS[] = {Level::error, Level::warning, Level::notice, Level::information, Level::debug, Level::trace};

}  // namespace

TEST_F(LoggerTest, ConcurrentLinesAllArriveInOrderPerThread)
{
    constexpr int THREADS = 8;
    constexpr int LINES = 1000;
    Logger logger(live().string(), "information");
    std::vector<std::thread> producers;
    for (int t = 0; t < THREADS; ++t) {
        producers.emplace_back([&logger, t] {
            for (int i = 0; i < LINES; ++i)
                logger.log("test:" + std::to_string(t) + " " + std::to_string(i), Level::information);
        });
    }
    for (auto& producer : producers)
        producer.join();
    logger.stop();

    // A line is a 19-character year/month/day-hour:minute:second stamp, a space, the level letter,
    // a space and the text. That makes 19 + 1 + 1 + 1 = 22 characters before the text, which is
    // where body() cuts and why the letter sits at index 20.
    const std::regex shape(R"(^\d{4}/\d\d/\d\d-\d\d:\d\d:\d\d [ewnidt] test:(\d+) (\d+)$)");
    std::vector<int> next(THREADS, 0);
    const auto all = lines(readFile(live()));
    ASSERT_EQ(all.size(), size_t(THREADS * LINES));
    for (const auto& line : all) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
        const int t = std::stoi(match[1]);
        // Lines of different threads may interleave, but each thread's numbers must appear in
        // order 0, 1, 2 and so on.
        ASSERT_EQ(std::stoi(match[2]), next[t]) << "thread " << t;
        ++next[t];
    }
    struct stat st {};
    ASSERT_EQ(stat(live().c_str(), &st), 0);
    // The log file must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LoggerTest, LevelFilterFollowsTheNamedLevel)
{
    struct Case {
        std::optional<std::string> name;
        std::string written;  // letters of the levels that reach the file
    };
    const Case cases[] = {
        {"error", "e"},   {"warning", "ew"}, {"notice", "ewn"},  {"information", "ewni"}, {"debug", "ewnid"},
        {"trace", "ewnidt"}, {"Error", "ewn"}, {"", "ewn"}, {"verbose", "ewn"}, {std::nullopt, "ewn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("(absent)"));
        fs::remove(live());
        Logger logger(live().string(), c.name);
        for (Level level : ALL_LEVELS)
            logger.log("t:x", level);
        logger.stop();
        std::string letters;
        for (const auto& line : lines(readFile(live())))
            letters += line.at(20);
        EXPECT_EQ(letters, c.written);
    }
}

TEST_F(LoggerTest, LineBreaksAreEscapedAndLoneCarriageReturnsKept)
{
    Logger logger(live().string(), "trace");
    logger.log("a\r\nb\nc\rd", Level::debug);
    logger.stop();
    const std::string content = readFile(live());
    // The CR LF pair and the lone LF become backslash sequences, the lone CR before d stays a raw
    // byte, and one real newline ends the line, all after the 22-character header.
    ASSERT_EQ(content.size(), 22 + std::string("a\\r\\nb\\nc\rd\n").size());
    // From index 19 the content is the space, the debug letter d, a space, then the escaped text.
    EXPECT_EQ(content.substr(19), " d a\\r\\nb\\nc\rd\n");
}

TEST_F(LoggerTest, StopWritesEverythingQueuedAndLaterCallsReturn)
{
    Logger logger(live().string(), "notice");
    for (int i = 0; i < 100; ++i)
        logger.log("t:" + std::to_string(i), Level::error);
    logger.stop();
    // A second stop() and a log() after stopping both return, and the late line is not written.
    logger.stop();
    logger.log("t:after", Level::error);
    const auto all = lines(readFile(live()));
    ASSERT_EQ(all.size(), 100u);
    EXPECT_EQ(body(all.back()), "t:99");
}

TEST_F(LoggerTest, RotatesOnlyFromTheSizeLimit)
{
    struct Case {
        const char* name;
        std::uint64_t liveSize;
        int numberedPresent;  // 001 .. this many exist beforehand
        bool rotates;
    };
    const Case cases[] = {
        {"one byte below", Logger::MAX_LOG_FILE_SIZE - 1, 5, false},
        {"at the limit, all numbered files present", Logger::MAX_LOG_FILE_SIZE, 5, true},
        {"at the limit, first rotation", Logger::MAX_LOG_FILE_SIZE, 0, true},
        {"above the limit, two numbered files", Logger::MAX_LOG_FILE_SIZE + 10, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        fs::create_directories(folder());
        const std::string old(c.liveSize, 'x');
        writeFile(live(), old);
        for (int n = 1; n <= c.numberedPresent; ++n)
            writeFile(numbered(n), "old " + std::to_string(n));

        Logger logger(live().string(), "information");
        logger.log("t:new line", Level::notice);
        logger.stop();

        const std::string now = readFile(live());
        EXPECT_EQ(now.find('\0'), std::string::npos);
        if (!c.rotates) {
            // With no rotation the new line is appended: 22 header bytes plus "t:new line" and its
            // newline, 10 + 1 = 11 bytes.
            EXPECT_EQ(now.size(), old.size() + 22 + 11);
            for (int n = 1; n <= c.numberedPresent; ++n)
                EXPECT_EQ(readFile(numbered(n)), "old " + std::to_string(n));
            continue;
        }
        ASSERT_EQ(lines(now).size(), 1u);
        EXPECT_EQ(body(now), "t:new line\n");
        EXPECT_TRUE(readFile(numbered(1)) == old) << "001 must hold the old live content";
        for (int n = 2; n <= Logger::MAX_LOG_COUNT; ++n) {
            // Each existing file n moves to n + 1, so file n now holds old n - 1. Numbers beyond
            // those that existed must stay absent.
            if (n - 1 <= c.numberedPresent)
                EXPECT_EQ(readFile(numbered(n)), "old " + std::to_string(n - 1));
            else
                EXPECT_FALSE(fs::exists(numbered(n))) << n;
        }
        // Six files at most, nothing else left behind.
        const auto files = std::distance(fs::directory_iterator(folder()), {});
        // The count is the live file, plus 001, plus the shifted files. With five present, the
        // test expects only four to survive the shift, giving 2 + 4 = 6.
        EXPECT_EQ(files, 2 + std::min(c.numberedPresent, 4));
    }
}

TEST_F(LoggerTest, FailedCopyLeavesTheLiveFileAlone)
{
    const std::string old(Logger::MAX_LOG_FILE_SIZE, 'x');
    writeFile(live(), old);
    writeFile(numbered(1), "old 1");

    // A file-size limit below the live file's size makes every copy (and write) fail.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes writes past the limit fail with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = Logger::MAX_LOG_FILE_SIZE / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    {
        Logger logger(live().string(), "information");
        logger.log("t:new line", Level::notice);
        logger.stop();
    }
    // The limit and the handler are restored before the assertions, so a failing check cannot
    // leave them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(readFile(live()) == old) << "the live file must keep its content";
    EXPECT_EQ(readFile(numbered(1)), "old 1");
    EXPECT_FALSE(fs::exists(numbered(2)));
    // Only the live file and 001 may exist, with no partial copy left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), {}), 2);
}

TEST_F(LoggerTest, MissingFolderWritesNothingAndStops)
{
    const fs::path path = home.path() / "absent" / "quillmere.log";
    Logger logger(path.string(), "trace");
    for (int i = 0; i < 10; ++i)
        logger.log("t:dropped", Level::error);
    logger.stop();
    // The logger must not create the missing folder.
    EXPECT_FALSE(fs::exists(path.parent_path()));
}

TEST(LoggerNames, RotatedPathsNumberTheFileName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/d/log/quillmere.log", "/d/log/quillmere.003.log"},
        {"/d/org.quillmere.Quillmere/log/quillmere", "/d/org.quillmere.Quillmere/log/quillmere.003"},
        {"/d/a.b.c", "/d/a.b.003.c"},
        {"plain", "plain.003"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Logger::rotatedPath(path, 3), expected);
}

TEST(LoggerNames, ApplicationLoggerDropsCallsWhileAbsent)
{
    testsupport::TempHome home;
    const fs::path path = home.path() / "app.log";
    // No application logger is set yet, so this call is dropped.
    applicationLog("t:before", Level::error);
    auto logger = std::make_shared<Logger>(path.string(), std::nullopt);
    setApplicationLogger(logger);
    applicationLog("t:during", Level::error);
    // applicationLogger() returns the logger set above, so stopping it through this call writes
    // "t:during".
    applicationLogger()->stop();
    setApplicationLogger(nullptr);
    applicationLog("t:after", Level::error);
    const auto all = lines(readFile(path));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(body(all[0]), "t:during");
}

TEST_F(LoggerTest, ALineQueuedRightBeforeTheStopIsWritten)
{
    // The writer goes back to sleep after each batch; a line and a stop that arrive while
    // it does so must still reach the file.
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const fs::path path = folder() / ("round" + std::to_string(round) + ".log");
        Logger logger(path.string(), "trace");
        logger.log("t:first", Level::error);
        // Waiting until the first line is in the file means the writer has finished a batch before
        // the last line and the stop arrive.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return readFile(path).find("t:first") != std::string::npos; }));
        logger.log("t:last", Level::error);
        logger.stop();
        const auto all = lines(readFile(path));
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(body(all[1]), "t:last");
    }
}
