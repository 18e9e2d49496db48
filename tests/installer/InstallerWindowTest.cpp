#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <set>
#include <unistd.h>

#include "InstallerTestSupport.h"
#include "installer/BundleJobs.h"

using namespace installertest;

namespace {

class InstallerWindowTest : public InstallerTest {
protected:
    fs::path source() const { return home.path() / "image"; }
    fs::path sourceBundle() const { return source() / "quillmere"; }
    fs::path outside() const { return home.path() / "outside"; }
    std::string sourceOption() const { return source().string() + "/"; }
    std::string target(const std::string& relative) const { return applicationDir().string() + "/" + relative; }

    // The new bundle: folders, files of several modes, links to a folder and a file,
    // a link to nothing and a read-only folder.
    void makeSource()
    {
        writeFile(sourceBundle() / "bin/quillmere", "#!/bin/sh\n", fs::perms(0755));
        writeFile(sourceBundle() / "share/readme.txt", "new readme\n");
        writeFile(sourceBundle() / "share/data/deep/file.bin", std::string("\0\1\2", 3), fs::perms(0600));
        fs::create_directory_symlink("data", sourceBundle() / "share/current");
        fs::create_symlink("quillmere", sourceBundle() / "bin/q");
        fs::create_symlink("nowhere", sourceBundle() / "share/dangling");
        writeFile(sourceBundle() / "readonly/f", "r\n", fs::perms(0444));
        fs::permissions(sourceBundle() / "readonly", fs::perms(0555));
    }

    // The old install, with a link to a folder outside it that holds files.
    void makeOldInstall()
    {
        writeFile(outside() / "keep.txt", "outside\n");
        writeFile(installed() / "bin/old", "old\n");
        writeFile(installed() / "share/readme.txt", "old readme\n");
        fs::create_directory_symlink(outside(), installed() / "share/ext");
    }

    std::set<std::string> applicationDirNames() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(applicationDir()))
            names.insert(entry.path().filename().string());
        return names;
    }

    void TearDown() override
    {
        // Read-only folders must not keep the temp folder from going.
        for (const auto& root : {source(), installed()}) {
            if (fs::exists(root / "readonly"))
                fs::permissions(root / "readonly", fs::perms(0755));
        }
    }
};

// The path of a result line after its verb.
std::string linePath(const std::string& line)
{
    for (const char* verb : {"mkdir ", " copy ", "remove "}) {
        if (line.starts_with(verb))
            return line.substr(std::string(verb).size());
    }
    return "";
}

// Removal lines go deepest first: no line after a folder's names a path inside it.
void expectNothingInsideAfterItsFolder(const std::vector<std::string>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string folder = linePath(lines[i]);
        if (!folder.ends_with("/"))
            continue;
        for (size_t j = i + 1; j < lines.size(); ++j)
            EXPECT_FALSE(linePath(lines[j]).starts_with(folder)) << lines[j] << " after " << lines[i];
    }
}

}  // namespace

TEST_F(InstallerWindowTest, InstallOverACopyReplacesItWholeAndReportsInWorkOrder)
{
    makeSource();
    makeOldInstall();
    const auto oldEntries = snapshot(installed());
    // What a crashed run left goes first.
    writeFile(applicationDir() / ".quillmere.staging/bin/half", "half\n");
    auto window = start({"-install", sourceOption()});
    ASSERT_TRUE(waitClosed(*window));
    EXPECT_FALSE(window->hasFailed());
    EXPECT_DOUBLE_EQ(window->progress(), 1.0);

    // The new tree equals the source, less the link to nothing.
    auto expected = snapshot(sourceBundle());
    expected.erase("share/dangling");
    EXPECT_EQ(snapshot(installed()), expected);
    EXPECT_EQ(applicationDirNames(), std::set<std::string> {"quillmere"});
    EXPECT_EQ(readFile(outside() / "keep.txt"), "outside\n");

    const auto lines = resultLines(*window);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "completed");
    EXPECT_EQ(lines.front(), "mkdir " + target("quillmere"));
    // Copy lines first, in pre-order, with final paths; then the old tree, deepest first.
    std::vector<std::string> copies, removals;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        (lines[i].starts_with("remove ") ? removals : copies).push_back(lines[i]);
    ASSERT_EQ(copies.size() + removals.size() + 1, lines.size());
    ASSERT_FALSE(removals.empty());
    EXPECT_TRUE(lines[copies.size()].starts_with("remove ")) << "removals follow every copy";

    std::set<std::string> copied;
    for (const auto& line : copies) {
        const std::string path = linePath(line);
        if (path != target("quillmere")) {
            EXPECT_TRUE(copied.count(fs::path(path).parent_path().string())) << line << " before its folder";
        }
        copied.insert(path);
    }
    std::set<std::string> expectedCopies {"mkdir " + target("quillmere")};
    for (const auto& [relative, value] : expected)
        expectedCopies.insert((value.ends_with(" folder") ? "mkdir " : " copy ") + target("quillmere/" + relative));
    EXPECT_EQ(std::set<std::string>(copies.begin(), copies.end()), expectedCopies);

    std::set<std::string> expectedRemovals;
    for (const auto& [relative, value] : oldEntries)
        expectedRemovals.insert("remove " + target("quillmere/" + relative) + (value.ends_with(" folder") ? "/" : ""));
    EXPECT_EQ(std::set<std::string>(removals.begin(), removals.end()), expectedRemovals);
    expectNothingInsideAfterItsFolder(removals);

    installer::applicationWillTerminate();
    const auto messages = logMessages();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages.front(), "n installer start");
    EXPECT_EQ(messages[1], "d install " + sourceOption());
    EXPECT_EQ(messages[2], "n install bundle");
    EXPECT_EQ(messages.back(), "n installer exit");
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "d completed"), 1);
}

TEST_F(InstallerWindowTest, FailedInstallKeepsTheOldInstallAndOpensThePane)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> options;
        std::string errorPart;
    };
    const Case cases[] = {
        {"no bundle in the source", [&] { fs::create_directories(source()); }, {"-install", sourceOption()},
         "No such file or directory"},
        {"looping link late in the source",
         [&] {
             makeSource();
             fs::create_directories(sourceBundle() / "zz");
             fs::create_symlink("loop", sourceBundle() / "zz/loop");
         },
         {"-install", sourceOption()}, "Too many levels of symbolic links"},
        {"a file that cannot be copied late in the source",
         [&] {
             makeSource();
             fs::create_directories(sourceBundle() / "zz");
             ASSERT_EQ(::mkfifo((sourceBundle() / "zz/pipe").c_str(), 0644), 0);
         },
         {"-install", sourceOption()}, "Operation not supported"},
        {"the source is the target", [] {}, {"-install", applicationDir().string() + "/"}, installer::SOURCE_IS_INSTALLED_COPY},
        {"the source is inside the target", [] {}, {"-install", (installed() / "share").string() + "/"},
         installer::SOURCE_IS_INSTALLED_COPY},
        {"-install -uninstall", [] {}, {"-install", "-uninstall"}, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(source());
        fs::remove_all(installed());
        makeOldInstall();
        // The source inside the target holds a bundle of its own.
        writeFile(installed() / "share/quillmere/x", "x\n");
        c.prepare();
        const auto before = snapshot(installed());

        auto window = start(c.options);
        ASSERT_TRUE(waitPaneOpen(*window));
        EXPECT_TRUE(window->isVisible());
        const auto lines = resultLines(*window);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "");
        EXPECT_NE(lines.back().find(c.errorPart), std::string::npos) << lines.back();
        EXPECT_EQ(snapshot(installed()), before);
        EXPECT_EQ(applicationDirNames(), std::set<std::string> {"quillmere"});
        EXPECT_EQ(readFile(outside() / "keep.txt"), "outside\n");

        window->resultButton->click();
        EXPECT_TRUE(waitClosed(*window));
        EXPECT_TRUE(window->hasFailed());
        TearDown();
    }
}

TEST_F(InstallerWindowTest, InvalidOptionsOpenThePaneAndFail)
{
    auto window = start({"-install"});
    ASSERT_TRUE(waitPaneOpen(*window));
    EXPECT_EQ(resultLines(*window), std::vector<std::string> {"invalid options"});
    window->resultButton->click();
    EXPECT_TRUE(waitClosed(*window));
    EXPECT_TRUE(window->hasFailed());
}

TEST_F(InstallerWindowTest, UninstallRemovesDeepestFirstAndLeavesLinkedFilesAlone)
{
    {
        auto window = start({"-uninstall"});
        ASSERT_TRUE(waitClosed(*window));
        EXPECT_EQ(resultLines(*window), std::vector<std::string> {"completed"});
        EXPECT_FALSE(window->hasFailed());
    }

    makeOldInstall();
    const auto old = snapshot(installed());
    auto window = start({"-uninstall"});
    ASSERT_TRUE(waitClosed(*window));
    EXPECT_FALSE(window->hasFailed());
    EXPECT_FALSE(fs::exists(fs::symlink_status(installed())));
    EXPECT_EQ(readFile(outside() / "keep.txt"), "outside\n");
    EXPECT_DOUBLE_EQ(window->progress(), 1.0);

    const auto lines = resultLines(*window);
    ASSERT_EQ(lines.size(), old.size() + 2);
    EXPECT_EQ(lines[lines.size() - 2], "remove " + target("quillmere/"));
    EXPECT_EQ(lines.back(), "completed");
    expectNothingInsideAfterItsFolder(std::vector<std::string>(lines.begin(), lines.end() - 2));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "remove " + target("quillmere/share/ext")), lines.end())
        << "the link goes as a link";
}

TEST_F(InstallerWindowTest, ResultTextFollowsItsEndNotAReaderWhoScrolledUp)
{
    auto window = start({});
    ASSERT_TRUE(waitPaneOpen(*window));
    QScrollBar* bar = window->resultTextScrollView->verticalScrollBar();
    for (int i = 0; i < 60; ++i)
        window->appendResult("line " + std::to_string(i));
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(0);
    window->appendResult("one more");
    EXPECT_EQ(bar->value(), 0);

    bar->setValue(bar->maximum() - 5);
    window->appendResult("and another");
    EXPECT_EQ(bar->value(), bar->maximum());
    window->resultButton->click();
}
