/*
 * Tests for launchhelper::run, the probe that tells whether the main application is running, the
 * application path, and the built helper program. run gets an Environment of injected calls:
 * isRunning, sleep and launch read and advance a fake clock and record launches, so waits take no
 * real time. Each run's log is read back through logMessages, which keeps only the messages of
 * information lines. PrivateRuntimeDir points XDG_RUNTIME_DIR at a private folder for the tests
 * that need the instance lock file, and restores the variable when it goes away.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

#include "launchhelper/LaunchHelper.h"
#include "platform/XdgDirs.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A line without the information head is kept under a prefix, so comparisons fail and show it
// rather than dropping it; a missing file gives an empty list.
std::vector<std::string> logMessages(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> out;
    const std::regex head(R"(^\d{4}/\d\d/\d\d-\d\d:\d\d:\d\d \d+ i )");
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        out.push_back(std::regex_search(line, match, head) ? match.suffix().str() : "not an information line: " + line);
    }
    return out;
}

// A private runtime folder (0700) set as XDG_RUNTIME_DIR while it lives; the test
// runner's own is shared by tests that run at the same time.
class PrivateRuntimeDir {
public:
    // Creates the folder with owner-only rights and saves the current value of the variable before
    // replacing it.
    explicit PrivateRuntimeDir(const fs::path& under) : m_path(under / "runtime")
    {
        fs::create_directory(m_path);
        fs::permissions(m_path, fs::perms::owner_all);
        if (const char* old = getenv("XDG_RUNTIME_DIR"))
            m_old = old;
        setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    }
    ~PrivateRuntimeDir()
    {
        // Puts back the saved value, or unsets the variable when it was unset before, so later
        // tests see the environment they started with.
        if (m_old)
            setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    const fs::path& path() const { return m_path; }
    // The bundle id plus ".lock" inside this folder; RunningMeansTheInstanceLockIsHeld checks that
    // platform::instanceLockPath gives this same path.
    fs::path lockFile() const { return m_path / (std::string(launchhelper::MAIN_APPLICATION_BUNDLE_ID) + ".lock"); }

private:
    fs::path m_path;
    // Empty when the variable was unset, which tells the destructor to unset it rather than set it
    // to an empty text.
    std::optional<std::string> m_old;
};

class LaunchHelperTest : public testsupport::TempHomeTest {
protected:
    fs::path logPath() const { return home.path() / "launchhelper.log"; }
};

}  // namespace

TEST_F(LaunchHelperTest, RunLogsWaitsAndLaunchesByTheRunningTest)
{
    // These paths are never touched on disk: run only gets them as text, and the fake launch
    // records what it is asked to start.
    const std::string helper = "/root/x/libexec/quillmerelaunchhelper";
    const std::string application = "/root/x/bin/quillmere";
    // Far beyond any clock value the runs reach, so isRunning stays true.
    constexpr double NEVER = 1e9;

    std::vector<std::string> relaunchToEnd;
    for (int i = 1; i <= 101; ++i)
        relaunchToEnd.push_back("wait");

    struct Case {
        const char* name;
        std::vector<std::string> extraArguments;
        double quitsAt;  // seconds of the fake clock; 0 for not running
        bool launchWorks;
        std::vector<std::string> expected;  // "wait" lines are checked apart
        // waitLines is how many "relaunch waiting" lines are expected, and lastWait is the text of
        // the last one.
        int waitLines;
        std::string lastWait;
    };
    // Wait lines show the fake clock after 100 ms steps summed as doubles. For quitsAt 0.35, four
    // steps reach 0.4, which is no longer below 0.35, so the application is launched. A
    // never-quitting application gives up after 101 steps, at 10.09999999999998, without a launch.
    // Only the exact "-relaunch" counts, in any position, and a failed launch still logs "NG" and
    // exits.
    const Case cases[] = {
        {"login, not running", {}, 0, true, {"start " + helper, "launch " + application + " ON", "exit"}, 0, ""},
        {"login, running", {}, NEVER, true, {"start " + helper, "exit"}, 0, ""},
        {"relaunch, not running", {"-relaunch"}, 0, true,
         {"start " + helper + " -relaunch", "relaunch", "launch " + application + " ON", "exit"}, 0, ""},
        {"relaunch, quits at 0.35 s", {"-psn", "-relaunch", "x"}, 0.35, true,
         {"start " + helper + " -psn -relaunch x", "relaunch", "launch " + application + " ON", "exit"}, 4,
         "relaunch waiting 0.4..."},
        {"relaunch, never quits", {"-relaunch"}, NEVER, true, {"start " + helper + " -relaunch", "relaunch", "exit"}, 101,
         "relaunch waiting 10.09999999999998..."},
        {"other spellings do not count", {"-Relaunch", "relaunch"}, NEVER, true,
         {"start " + helper + " -Relaunch relaunch", "exit"}, 0, ""},
        {"failed launch", {}, 0, false, {"start " + helper, "launch " + application + " NG", "exit"}, 0, ""},
    };
    for (const auto& c : cases) {
        // The logger appends, so each row starts without a log to read only its own lines.
        fs::remove(logPath());
        // Fake seconds, advanced only by sleep; quitsAt 0 makes isRunning false from the start.
        double clock = 0.0;
        std::vector<std::string> launched;
        launchhelper::Environment environment;
        environment.isRunning = [&] { return clock < c.quitsAt; };
        // Converts the step run asks for into seconds.
        environment.sleep = [&](std::chrono::milliseconds step) { clock += std::chrono::duration<double>(step).count(); };
        environment.launch = [&](const std::string& path) {
            launched.push_back(path);
            return c.launchWorks;
        };
        environment.logPath = logPath().string();
        // The first argument stands for the program's own path, and the "start" line echoes all
        // arguments joined by blanks.
        std::vector<std::string> arguments {helper};
        arguments.insert(arguments.end(), c.extraArguments.begin(), c.extraArguments.end());

        // The second argument is the helper's path, from which run derives the application path,
        // e.g. "/root/x/libexec/quillmerelaunchhelper" gives "/root/x/bin/quillmere"; the exit
        // code is 0 even when the launch fails.
        EXPECT_EQ(launchhelper::run(arguments, helper, environment), 0) << c.name;

        std::vector<std::string> waits, others;
        for (const auto& message : logMessages(logPath()))
            (message.starts_with("relaunch waiting ") ? waits : others).push_back(message);
        EXPECT_EQ(others, c.expected) << c.name;
        ASSERT_EQ(int(waits.size()), c.waitLines) << c.name;
        if (c.waitLines > 0) {
            EXPECT_EQ(waits.back(), c.lastWait) << c.name;
        }
        // A launch is expected exactly when a "launch " line is, the failed launch included, and
        // then the application path was asked for once.
        const bool expectLaunch = std::any_of(c.expected.begin(), c.expected.end(),
                                              [](const std::string& m) { return m.starts_with("launch "); });
        EXPECT_EQ(launched, expectLaunch ? std::vector<std::string> {application} : std::vector<std::string> {}) << c.name;
    }
}

TEST_F(LaunchHelperTest, WaitLinesShowTheSumItself)
{
    double clock = 0.0;
    launchhelper::Environment environment;
    environment.isRunning = [&] { return clock < 0.35; };
    // The step is ignored and 0.1 added each time, so the logged sums are the double sums
    // themselves: three steps give 0.30000000000000004, not 0.3.
    environment.sleep = [&](std::chrono::milliseconds) { clock += 0.1; };
    environment.launch = [](const std::string&) { return true; };
    environment.logPath = logPath().string();
    launchhelper::run({"h", "-relaunch"}, "/r/libexec/quillmerelaunchhelper", environment);

    const auto messages = logMessages(logPath());
    // Messages 0 and 1 are the "start" and "relaunch" lines, so the waits are messages 2 through
    // 5.
    ASSERT_GE(messages.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 2, messages.begin() + 6),
              (std::vector<std::string> {"relaunch waiting 0.1...", "relaunch waiting 0.2...",
                                         "relaunch waiting 0.30000000000000004...", "relaunch waiting 0.4..."}));
}

TEST_F(LaunchHelperTest, RunningMeansTheInstanceLockIsHeld)
{
    PrivateRuntimeDir runtime(home.path());
    ASSERT_EQ(platform::instanceLockPath(launchhelper::MAIN_APPLICATION_BUNDLE_ID), runtime.lockFile().string());
    // A missing lock file means not running.
    EXPECT_FALSE(launchhelper::isMainApplicationRunning()) << "no lock file";

    // flock locks belong to the open file, so the probe's own open conflicts with this one.
    const int fd = ::open(runtime.lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // A lock file that exists but that nobody holds locked also means not running.
    EXPECT_FALSE(launchhelper::isMainApplicationRunning()) << "file, no lock";
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(launchhelper::isMainApplicationRunning());
    ASSERT_EQ(::flock(fd, LOCK_UN), 0);
    EXPECT_FALSE(launchhelper::isMainApplicationRunning());
    // The probe let go at once.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);

    // An empty or relative XDG_RUNTIME_DIR is refused as a runtime folder, and the probe then
    // reports not running.
    for (const char* value : {"", "relative/runtime"}) {
        setenv("XDG_RUNTIME_DIR", value, 1);
        EXPECT_EQ(platform::xdgRuntimeDir(), std::nullopt) << value;
        EXPECT_FALSE(launchhelper::isMainApplicationRunning()) << value;
    }
    unsetenv("XDG_RUNTIME_DIR");
    // Without the variable there is no lock path at all.
    EXPECT_EQ(platform::instanceLockPath(launchhelper::MAIN_APPLICATION_BUNDLE_ID), std::nullopt);
}

TEST_F(LaunchHelperTest, ApplicationPathIsBinBesideLibexec)
{
    EXPECT_EQ(launchhelper::applicationPath("/opt/quillmere/libexec/quillmerelaunchhelper"), "/opt/quillmere/bin/quillmere");
    // Going up two levels from "/quillmerelaunchhelper" stays at "/", so the application is looked
    // for in "/bin".
    EXPECT_EQ(launchhelper::applicationPath("/quillmerelaunchhelper"), "/bin/quillmere");
}

TEST_F(LaunchHelperTest, BuiltProgramStartsTheApplicationOfItsInstallRoot)
{
    PrivateRuntimeDir runtime(home.path());
    const fs::path root = home.path() / "root";
    fs::create_directories(root / "libexec");
    fs::create_directories(root / "bin");
    const fs::path helper = root / "libexec" / "quillmerelaunchhelper";
    // The built helper is copied into a fake install root, so that it finds the application beside
    // its own libexec folder.
    fs::copy_file(QUILLMERE_LAUNCH_HELPER_PROGRAM, helper);
    const fs::path marker = home.path() / "marker";
    const fs::path application = root / "bin" / "quillmere";
    std::ofstream(application) << "#!/bin/sh\necho started > '" << marker.string() << "'\n";
    fs::permissions(application, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child sees the private runtime folder, which has no lock file, so it finds the
    // application not running and starts it.
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    process.setProcessEnvironment(environment);
    // Without "-relaunch" this is a login start, which does not wait.
    process.start(QString::fromStdString(helper.string()), {});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // Polls for up to 30 s, since the script may still be running after the helper has exited.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return fs::exists(marker) && fs::file_size(marker) > 0; }, 30s));
}
