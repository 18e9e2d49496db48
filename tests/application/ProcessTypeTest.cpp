// The taskbar setting: the switch stores the key first, start-up applies what is
// stored, and on an X display the windows shown while it is off stay out of the taskbar.
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <map>

#include "application/AppDelegate.h"
#include "application/ApplicationTestSupport.h"
#include "application/ProcessType.h"
#include "lib/StandardUserDefaults.h"
#include "lib/UserNotificationCenter.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* KEY = "showdockicon";

class ProcessTypeTest : public testsupport::TempHomeTest {
protected:
    void TearDown() override { applicationIsTerminating = false; }
};

TEST_F(ProcessTypeTest, TheSwitchStoresTheKeyBeforeApplyingIt)
{
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show);
        std::optional<platform::DefaultsValue> storedWhenApplied;
        switchDockIcon(show, [&](bool applied) {
            EXPECT_EQ(applied, show);
            storedWhenApplied = standardUserDefaults().object(KEY);
        });
        EXPECT_EQ(storedWhenApplied, platform::DefaultsValue(show));
    }
    switchDockIcon(true);
    EXPECT_TRUE(processTypeShowsDockIcon());
    switchDockIcon(false);
    EXPECT_FALSE(processTypeShowsDockIcon());
    EXPECT_EQ(standardUserDefaults().object(KEY), platform::DefaultsValue(false));
}

TEST_F(ProcessTypeTest, StartUpAppliesTheStoredSettingAndUnsetMeansOff)
{
    apptest::PrivateRuntime runtime;
    struct Case {
        const char* name;
        std::optional<bool> stored;
        bool shown;
    };
    for (const Case& c : {Case {"unset", std::nullopt, false}, Case {"on", true, true}, Case {"off", false, false}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempHome caseHome;
        apptest::writeInitializeInfoCache();
        if (c.stored)
            standardUserDefaults().set(KEY, *c.stored);
        setProcessType(!c.shown);
        const auto delegate = std::make_shared<AppDelegate>(AppDelegate::Clock {}, [] {});
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(delegate->isInitialized());
        EXPECT_EQ(processTypeShowsDockIcon(), c.shown);
        delegate->applicationWillTerminate();
        applicationIsTerminating = false;
    }
}

TEST_F(ProcessTypeTest, OnXWindowsShownWhileOffSkipTheTaskbar)
{
    for (const char* tool : {"Xvfb", "xprop"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";
    QProcess xvfb;
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return xvfb.canReadLine(); }, 20s));
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", ":" + QString::fromLatin1(xvfb.readLine().trimmed()));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", QString::fromStdString(home.path().string()));

    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(TASKBAR_PROBE, QStringList());
    std::map<std::string, std::string> windows;
    const bool ready = testsupport::pumpUntil([&] {
        while (probe.canReadLine()) {
            const auto words = QString::fromLatin1(probe.readLine().trimmed()).split(' ');
            if (words.size() == 2)
                windows[words[0].toStdString()] = words[1].toStdString();
            else if (words[0] == "ready")
                return true;
        }
        return false;
    }, 30s);

    const auto skipsTaskbar = [&](const std::string& name) {
        QProcess xprop;
        xprop.setProcessEnvironment(environment);
        xprop.start("xprop", {"-id", QString::fromStdString(windows[name]), "_NET_WM_STATE"});
        xprop.waitForFinished(10000);
        const QString output = QString::fromLatin1(xprop.readAllStandardOutput());
        EXPECT_TRUE(output.startsWith("_NET_WM_STATE")) << name << ": " << output.toStdString();
        return output.contains("_NET_WM_STATE_SKIP_TASKBAR");
    };
    if (ready) {
        EXPECT_TRUE(skipsTaskbar("off"));
        EXPECT_TRUE(skipsTaskbar("dialog"));
        EXPECT_FALSE(skipsTaskbar("kept"));
        EXPECT_FALSE(skipsTaskbar("on"));
        EXPECT_FALSE(skipsTaskbar("reshown"));
    }

    probe.closeWriteChannel();
    if (!probe.waitForFinished(10000))
        probe.kill();
    ::kill(pid_t(xvfb.processId()), SIGTERM);
    if (!xvfb.waitForFinished(10000))
        xvfb.kill();
    EXPECT_TRUE(ready) << probe.readAllStandardError().toStdString();
}

}  // namespace
