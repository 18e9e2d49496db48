// The initialization information: its cache file, the version test and the page getters.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/SystemInfos.h"
#include "lib/UT.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "vellumcrate/InitializeInfo.h"

namespace fs = std::filesystem;

namespace {

// Info log line that a successful load writes.
constexpr const char* LOADED_LINE = "init-info:initialize info file";
// Info log line that a refused load writes, also when the file is missing.
constexpr const char* REFUSED_LINE = "init-info:no initialize-info file";

// Every page distinct, so that a field read from the wrong line shows.
InitializeInfo::InitializeInfoFile sampleFile(const std::string& tag = "a")
{
    // One address uses https and the other http, so both schemes must pass the load checks. The
    // tag tells records apart.
    const auto pages = [&](const std::string& name) {
        return InitializeInfo::Language{"https://example.com/ja/" + name + "-" + tag,
                                        "http://example.com/en/" + name + "-" + tag};
    };
    InitializeInfo::InitializeInfoFile file;
    file.license = pages("license");
    file.help = pages("help");
    file.opensource = pages("opensource");
    file.entry.vellumcrae = pages("vellumcrate-entry");
    file.entry.zephra = pages("zephra-entry");
    file.download = pages("download");
    file.lastVersion = "1.2.7";
    return file;
}

// Everything an instance answers, in one language.
struct Answers {
    std::string agreement, help, opensource, vellumcrateEntry, zephraEntry, download, lastVersion;

    // The defaulted comparison lets one EXPECT_EQ compare all seven answers.
    bool operator==(const Answers&) const = default;
};

// Googletest finds this by argument lookup and prints every field when a comparison fails.
void PrintTo(const Answers& a, std::ostream* out)
{
    *out << "{" << a.agreement << ", " << a.help << ", " << a.opensource << ", " << a.vellumcrateEntry << ", "
         << a.zephraEntry << ", " << a.download << ", " << a.lastVersion << "}";
}

// Reads every getter once, so the result depends on the language set at that moment.
Answers answers(const InitializeInfo& info)
{
    return {info.agreementURL(),   info.helpURL(),        info.opensourceURL(), info.vellumcrateEntryURL(),
            info.zephraEntryURL(), info.downloadURL(),    info.lastVersion()};
}

// Gives what the getters should answer for `file` in `language`: the Japanese entry for ja and the
// English entry otherwise. The version does not depend on the language.
Answers expected(const InitializeInfo::InitializeInfoFile& file, Language language)
{
    const auto pick = [&](const InitializeInfo::Language& pages) {
        return language == Language::ja ? pages.ja : pages.en;
    };
    return {pick(file.license),          pick(file.help),     pick(file.opensource), pick(file.entry.vellumcrae),
            pick(file.entry.zephra),     pick(file.download), file.lastVersion};
}

std::vector<std::string> encodeAll(const std::vector<std::string>& lines)
{
    std::vector<std::string> encoded;
    // Every line gets the same salt argument, so the bytes are the same on each run.
    for (const std::string& line : lines)
        encoded.push_back(UT::encode(line, 0x1234));
    return encoded;
}

std::string join(const std::vector<std::string>& lines)
{
    std::string text;
    // Line feeds go only between lines, matching the layout that save writes.
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? "\n" : "") + lines[i];
    return text;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    // getline drops a trailing line feed, so a file that ends in one still yields fourteen lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void writeCache(const std::string& bytes)
{
    // Binary mode and truncation write exactly the given bytes, replacing any earlier cache.
    std::ofstream(InitializeInfo::filePath(), std::ios::binary | std::ios::trunc) << bytes;
}

std::string readCache()
{
    std::ifstream file(InitializeInfo::filePath(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int count(const std::vector<testsupport::LogLine>& lines, char level, const std::string& text)
{
    int found = 0;
    for (const auto& line : lines)
        found += line.level == level && line.text.find(text) != std::string::npos ? 1 : 0;
    return found;
}

class InitializeInfoTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        // English is set so that expected(..., Language::en) matches the getters; TearDown
        // restores the earlier language.
        m_savedLanguage = SystemInfos::language();
        SystemInfos::setLanguage(Language::en);
    }
    void TearDown() override { SystemInfos::setLanguage(m_savedLanguage); }

    // An instance that loaded `file` from a cache written here.
    std::shared_ptr<InitializeInfo> loaded(const InitializeInfo::InitializeInfoFile& file)
    {
        // Builds the cache the way save lays it out: the plain lines from lines(), each encoded,
        // then joined by line feeds. A failed load is recorded by EXPECT_TRUE, but the instance is
        // still returned.
        writeCache(join(encodeAll(InitializeInfo::lines(file))));
        auto info = std::make_shared<InitializeInfo>();
        EXPECT_TRUE(info->load());
        return info;
    }

private:
    Language m_savedLanguage = Language::system;
};

TEST_F(InitializeInfoTest, SaveThenLoadOnANewInstanceGivesTheSameRecord)
{
    const auto file = sampleFile();
    auto first = loaded(file);
    ASSERT_EQ(answers(*first), expected(file, Language::en));

    // The file written by loaded() is removed first, so the bytes read below can only come from
    // save.
    fs::remove(InitializeInfo::filePath());
    first->save();

    // Fourteen lines of hexadecimal digits, no line feed after the last; each its own salt.
    const std::string written = readCache();
    ASSERT_FALSE(written.empty());
    EXPECT_NE(written.back(), '\n');
    const auto lines = splitLines(written);
    ASSERT_EQ(lines.size(), 14u);
    const auto plain = InitializeInfo::lines(file);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Only lowercase hexadecimal digits are accepted in a line.
        EXPECT_EQ(lines[i].find_first_not_of("0123456789abcdef"), std::string::npos) << "line " << i;
        std::uint16_t salt = 0;
        // Decoding each saved line must give back the matching line of lines(file).
        EXPECT_EQ(UT::decode(lines[i], salt), plain[i]) << "line " << i;
    }
    // The first plain line is "0"; the cases test shows that load accepts anything on that line.
    EXPECT_EQ(plain[0], "0");

    InitializeInfo second;
    testsupport::LogCapture log;
    // The log is captured only around this load, so the loaded line must appear exactly once.
    ASSERT_TRUE(second.load());
    EXPECT_EQ(count(log.lines(), 'i', LOADED_LINE), 1);
    EXPECT_EQ(answers(second), expected(file, Language::en));
    SystemInfos::setLanguage(Language::ja);
    EXPECT_EQ(answers(second), expected(file, Language::ja));
}

TEST_F(InitializeInfoTest, CacheFilesThatLoadAndCacheFilesThatAreRefused)
{
    const auto file = sampleFile("new");
    const auto good = encodeAll(InitializeInfo::lines(file));
    // Copies the good lines, replaces one encoded line with the raw `text`, and joins them.
    const auto with = [&](std::size_t line, const std::string& text) {
        auto lines = good;
        lines[line] = text;
        return join(lines);
    };
    auto shorter = good;
    shorter.pop_back();
    auto longer = good;
    // This extra line uses encode's default salt; load ignores lines past the fourteenth.
    longer.push_back(UT::encode("ignored"));
    auto noVersion = expected(file, Language::en);
    // When the version line fails to decode, the record still loads, with an empty version.
    noVersion.lastVersion = "";

    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        Answers answers;  // when it loads
    };
    const Case cases[] = {
        {"fourteen lines", join(good), true, expected(file, Language::en)},
        {"a line feed after the last line", join(good) + "\n", true, expected(file, Language::en)},
        {"fifteen lines", join(longer), true, expected(file, Language::en)},
        {"line 0 holds anything", with(0, "not even hex"), true, expected(file, Language::en)},
        {"a version line that does not decode", with(13, "zz"), true, noVersion},
        {"thirteen lines", join(shorter), false, {}},
        {"no file", "", false, {}},
        {"a page line that does not decode", with(4, "0123"), false, {}},
        {"a page line that decodes to nothing", with(12, UT::encode("")), false, {}},
        {"a page line that is no address", with(1, UT::encode("not an address")), false, {}},
        {"a javascript: page", with(2, UT::encode("javascript:alert(1)")), false, {}},
        {"a file: page", with(7, UT::encode("file:///etc/passwd")), false, {}},
        {"a custom-scheme page", with(11, UT::encode("quillmere://open")), false, {}},
        {"a relative page", with(3, UT::encode("/help/index.html")), false, {}},
        {"bytes that are not UTF-8", join(good) + "\n\xff\xfe", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each instance starts from an earlier record, which a refusal must keep.
        const auto earlier = sampleFile("old");
        // Each case starts from a fresh instance holding the "old" record, so a refusal can be
        // seen to keep it.
        auto info = loaded(earlier);
        // The "no file" case needs the cache deleted rather than written empty.
        if (std::string(c.name) == "no file")
            fs::remove(InitializeInfo::filePath());
        else
            writeCache(c.bytes);

        testsupport::LogCapture log;
        EXPECT_EQ(info->load(), c.loads);
        const auto lines = log.lines();
        // Exactly one of the two log lines appears for each load.
        EXPECT_EQ(count(lines, 'i', LOADED_LINE), c.loads ? 1 : 0);
        EXPECT_EQ(count(lines, 'i', REFUSED_LINE), c.loads ? 0 : 1);
        // A refused load must leave the earlier record whole.
        EXPECT_EQ(answers(*info), c.loads ? c.answers : expected(earlier, Language::en));
    }
}

TEST_F(InitializeInfoTest, WithoutInformationEverythingIsEmptyAndNothingIsSaved)
{
    InitializeInfo info;
    // A default instance answers empty strings everywhere.
    EXPECT_EQ(answers(info), Answers{});
    // With no latest version there is nothing newer; the version table also shows an empty latest
    // is not newer.
    EXPECT_FALSE(info.isNewVersion());
    // save with no record writes no file.
    info.save();
    EXPECT_FALSE(fs::exists(InitializeInfo::filePath()));
}

TEST_F(InitializeInfoTest, GettersFollowTheInterfaceLanguageAtEachCall)
{
    const auto file = sampleFile();
    auto info = loaded(file);
    SystemInfos::setLanguage(Language::ja);
    EXPECT_EQ(info->helpURL(), file.help.ja);
    SystemInfos::setLanguage(Language::en);
    EXPECT_EQ(info->helpURL(), file.help.en);

    // `system` follows the desktop's language.
    SystemInfos::setLanguage(Language::system);
    // With `system`, the language follows the list given to loadLanguageSetting, and "ja-JP" gives
    // Japanese.
    SystemInfos::loadLanguageSetting(std::vector<std::string>{"ja-JP"});
    EXPECT_EQ(info->agreementURL(), file.license.ja);
    // A list that starts with German gives English even though "ja" comes second, so a later ja
    // does not win over an earlier unsupported language.
    SystemInfos::loadLanguageSetting(std::vector<std::string>{"de-DE", "ja"});
    EXPECT_EQ(info->agreementURL(), file.license.en);
}

TEST_F(InitializeInfoTest, RemoveFileDeletesOnlyTheFile)
{
    // Without a file it only makes the folder.
    InitializeInfo::removeFile();
    const fs::path cache = InitializeInfo::filePath();
    EXPECT_TRUE(fs::is_directory(cache.parent_path()));
    // The cache folder is named "license" and the file "initialize.dat".
    EXPECT_EQ(cache.parent_path().filename(), "license");
    EXPECT_EQ(cache.filename(), "initialize.dat");
    EXPECT_TRUE(fs::is_empty(cache.parent_path()));

    const auto file = sampleFile();
    auto info = loaded(file);
    InitializeInfo::removeFile();
    EXPECT_FALSE(fs::exists(cache));
    // Removing the file leaves the record in memory unchanged.
    EXPECT_EQ(answers(*info), expected(file, Language::en));
}

TEST(InitializeInfoVersionTest, ComparesEachPositionAsText)
{
    struct Case {
        const char* latest;
        const char* shortVersion;
        const char* build;
        bool newer;
    };
    // Each row gives the latest version, the running short version, the running build, and whether
    // latest counts as newer. For example, "1.2.7" against "1.2" with build "7" is the same
    // version; build "6" makes latest newer, and build "8" does not.
    const Case cases[] = {
        {"1.2.7", "1.2", "7", false},
        {"1.2.7", "1.2", "6", true},
        {"1.2.7", "1.2", "8", false},
        {"1.3.0.1", "1.2.5", "9", true},
        {"1.9.5", "2.0", "1", false},
        {"1.10.5", "1.9", "1", false},  // "10" sorts before "9"
        {"1.9.5", "1.10", "1", true},
        {"1.2", "1.0", "1", false},
        {"1.2.7", "1", "1", false},
        {"1.2.7", "", "1", false},
        {"", "1.2", "1", false},
        {"1.2.7", "1.2.0.5", "6", true},  // a fourth running part is ignored
        {"1.2.7", "1.2.0.9", "7", false},
        {"1.2.0.7.9", "1.2", "6", true},  // parts past the fourth are ignored
        {"1..7", "1.0", "1", false},      // an empty part sorts first
        {"1.2.3.4", "1.2.3", "4", false},
        {"1.2.3.5", "1.2.3", "4", true},
        {"1.2.3.4", "1.2.4", "0", false},
        {"1.2.7", "1.2", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InitializeInfo::isNewer(c.latest, c.shortVersion, c.build), c.newer)
            << c.latest << " against " << c.shortVersion << " build " << c.build;
    }
}

}  // namespace
