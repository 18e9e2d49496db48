#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "installer/Logger.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using installer::Logger;
using Level = Logger::LogLevel;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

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
    return std::regex(R"(^\d{4}/\d\d/\d\d-\d\d:\d\d:\d\d )" + std::to_string(getpid()) + " " + letter + " ");
}

class HelperLoggerTest : public testsupport::TempHomeTest {
protected:
    fs::path logPath() const { return home.path() / "helper.log"; }
};

}  // namespace

TEST_F(HelperLoggerTest, LinesCarryTimePidLetterAndEscapedMessage)
{
    struct Case {
        const char* name;
        Level level;
        char letter;
        std::string message;
        std::string written;
    };
    const Case cases[] = {
        {"information", Level::information, 'i', "installer start", "installer start"},
        {"normal", Level::normal, 'n', "a\r\nb", "a\\r\\nb"},
        {"warning", Level::warning, 'w', "\n\r", std::string("\\n\r")},
        {"error", Level::error, 'e', "x\ny\r\nz\r", "x\\ny\\r\\nz\r"},
        {"debug", Level::debug, 'd', "", ""},
        {"trace", Level::trace, 't', "mkdir /opt/quillmere", "mkdir /opt/quillmere"},
    };
    {
        Logger logger(logPath().string());
        ASSERT_TRUE(logger.isOpen());
        for (const auto& c : cases)
            logger.log(c.message, c.level);
    }
    const std::string text = readFile(logPath());
    // Each case is one line: split on the line feeds the logger wrote, not on escaped ones.
    const auto all = lines(text);
    ASSERT_EQ(all.size(), std::size(cases)) << text;
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& c = cases[i];
        std::smatch match;
        ASSERT_TRUE(std::regex_search(all[i], match, head(c.letter))) << c.name << ": " << all[i];
        EXPECT_EQ(match.suffix().str(), c.written) << c.name;
    }
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(HelperLoggerTest, AppendsAcrossLoggersMakesMissingFileAndDropsQuietly)
{
    EXPECT_FALSE(fs::exists(logPath()));
    {
        Logger first(logPath().string());
        EXPECT_TRUE(fs::is_regular_file(logPath()));
        EXPECT_EQ(fs::file_size(logPath()), 0u);
        first.log("first", Level::normal);
    }
    Logger second(logPath().string());
    second.log("second", Level::normal);
    second.close();
    second.log("after closing", Level::normal);

    const auto all = lines(readFile(logPath()));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[0].ends_with(" n first"));
    EXPECT_TRUE(all[1].ends_with(" n second"));
    EXPECT_EQ(fs::status(logPath()).permissions() & fs::perms::others_write, fs::perms::none);

    Logger nowhere((home.path() / "missing" / "helper.log").string());
    EXPECT_FALSE(nowhere.isOpen());
    nowhere.log("dropped", Level::normal);
    EXPECT_FALSE(fs::exists(home.path() / "missing"));
}

TEST_F(HelperLoggerTest, PlantedLinksAndFoldersGetNoLog)
{
    const fs::path other = home.path() / "other.txt";
    const std::string otherContent = "keep me\n";
    struct Case {
        const char* name;
        std::function<void(const fs::path& at)> plant;
    };
    const Case cases[] = {
        {"symbolic link to another file", [&](const fs::path& at) { fs::create_symlink(other, at); }},
        {"symbolic link to a missing name", [&](const fs::path& at) { fs::create_symlink(home.path() / "made-by-log", at); }},
        {"hard link to another file", [&](const fs::path& at) { fs::create_hard_link(other, at); }},
        {"folder", [&](const fs::path& at) { fs::create_directory(at); }},
    };
    for (const auto& c : cases) {
        std::ofstream(other, std::ios::binary | std::ios::trunc) << otherContent;
        const fs::path at = home.path() / "planted.log";
        fs::remove_all(at);
        c.plant(at);

        Logger logger(at.string());
        EXPECT_FALSE(logger.isOpen()) << c.name;
        logger.log("must not land", Level::normal);

        EXPECT_EQ(readFile(other), otherContent) << c.name;
        EXPECT_FALSE(fs::exists(home.path() / "made-by-log")) << c.name;
        if (fs::is_directory(fs::symlink_status(at))) {
            EXPECT_TRUE(fs::is_empty(at)) << c.name;
        }
        fs::remove_all(at);
    }
}
