// The built program as a user's desktop runs it: one instance per login, and a
// termination signal ends it through the normal save.
#include <QProcess>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>

#include "application/ApplicationTestSupport.h"
#include "application/InstanceGuard.h"
#include "lib/BundleIdentifier.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "preferences/InstanceSocketClient.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

class ProgramTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override { apptest::writeInitializeInfoCache(); }

    std::unique_ptr<QProcess> launch()
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QUILLMERE_PROGRAM, QStringList());
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    bool finished(QProcess& process)
    {
        return testsupport::pumpUntil([&] { return process.state() == QProcess::NotRunning; }, 30s);
    }

    // The holder answers on its socket once start-up has run.
    std::optional<std::string> askBundlePath()
    {
        return InstanceSocketClient::send(*InstanceGuard::socketPath(applicationBundleIdentifier),
                                          InstanceGuard::BUNDLE_PATH, true, 2s);
    }

    bool isInitialized()
    {
        for (const auto& line : apptest::readLog())
            if (line.text.rfind("application:next check new version ", 0) == 0)
                return true;
        return false;
    }

    apptest::PrivateRuntime runtime;
};

TEST_F(ProgramTest, SecondStartLeavesOnlyItsExitLineAndSigtermSavesAndExits)
{
    auto first = launch();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return isInitialized(); }, 30s));
    const auto before = apptest::readLog();

    auto second = launch();
    ASSERT_TRUE(finished(*second));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    const auto after = apptest::readLog();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back().text, "application:exit");
    EXPECT_EQ(first->state(), QProcess::Running);

    // The first one still holds the guard: the second did not take it over.
    const auto root = askBundlePath();
    ASSERT_TRUE(root.has_value());
    EXPECT_TRUE(std::filesystem::exists(*root + "/bin/quillmere")) << *root;

    ::kill(pid_t(first->processId()), SIGTERM);
    ASSERT_TRUE(finished(*first));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    const auto lines = apptest::readLog();
    EXPECT_EQ(lines.back().text, "application:exit");
    EXPECT_TRUE(std::filesystem::exists(apptest::historyFile()));
    for (const auto& line : lines)
        EXPECT_TRUE(line.level != 'd' && line.level != 't') << line.text;
}

TEST_F(ProgramTest, EachTerminationSignalAndTheQuitCommandEndTheRunSaved)
{
    struct Case {
        const char* name;
        int signal;  // 0: the "quit" command on the socket
    };
    for (const Case c : {Case {"SIGINT", SIGINT}, Case {"SIGHUP", SIGHUP}, Case {"quit command", 0}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(apptest::historyFile());
        auto process = launch();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return askBundlePath().has_value(); }, 30s));
        if (c.signal)
            ::kill(pid_t(process->processId()), c.signal);
        else
            InstanceSocketClient::send(*InstanceGuard::socketPath(applicationBundleIdentifier), InstanceGuard::QUIT, false);
        ASSERT_TRUE(finished(*process));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
        EXPECT_EQ(apptest::readLog().back().text, "application:exit");
        EXPECT_TRUE(std::filesystem::exists(apptest::historyFile()));
    }
}

// Qt WebEngine slows every start down: only a start that may show the agreement page loads it.
TEST_F(ProgramTest, OnlyAStartWithoutTheCachedInformationLoadsQtWebEngine)
{
    const auto holdsWebEngine = [](const QProcess& process) {
        std::ifstream maps("/proc/" + std::to_string(process.processId()) + "/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find("libQt6WebEngineCore") != std::string::npos)
                return true;
        return false;
    };
    const auto logged = [](const std::string& start) {
        for (const auto& line : apptest::readLog())
            if (line.text.starts_with(start))
                return true;
        return false;
    };
    // Nothing reaches the service.
    standardUserDefaults().set(DEFAULTS_KEY_VELLUMCRATEAPIURL,
                               "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/v1");
    struct Case {
        bool cached;
        const char* line;  // the start's own
    };
    for (const Case c : {Case {true, "application:next check new version "},
                         Case {false, "application:open initialize info download window"}}) {
        SCOPED_TRACE(c.cached ? "cached" : "not cached");
        if (!c.cached)
            InitializeInfo::removeFile();
        auto process = launch();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return logged(c.line); }, 30s));
        EXPECT_EQ(holdsWebEngine(*process), !c.cached);
        ::kill(pid_t(process->processId()), SIGTERM);
        ASSERT_TRUE(finished(*process));
    }
}

TEST_F(ProgramTest, StaleSocketFileFromADeadInstanceIsReplaced)
{
    const auto path = *InstanceGuard::socketPath(applicationBundleIdentifier);
    platform::replaceFile(path, "left over");
    auto process = launch();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return askBundlePath().has_value(); }, 30s));
    ::kill(pid_t(process->processId()), SIGTERM);
    ASSERT_TRUE(finished(*process));
    EXPECT_EQ(process->exitCode(), 0);
}

}  // namespace
