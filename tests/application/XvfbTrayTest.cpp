// The built program on an X display with a tray: it shows nothing until its tray icon
// is clicked, then its window below the icon.
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>

#include "application/ApplicationTestSupport.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

struct Geometry {
    QString id;
    QRect rect;
};

class XvfbTrayTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "trayer", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps installs it)";
        apptest::writeInitializeInfoCache();

        xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        ASSERT_TRUE(testsupport::pumpUntil([&] { return xvfb.canReadLine(); }, 20s));
        display = ":" + QString::fromLatin1(xvfb.readLine().trimmed());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("HOME", QString::fromStdString(home.path().string()));

        trayer.setProcessEnvironment(environment);
        // With many Xvfb servers starting at once, trayer now and then cannot open the new
        // display and quits at once; a later start connects.
        ASSERT_TRUE(testsupport::pumpUntil([&] {
            if (trayer.state() == QProcess::NotRunning)
                trayer.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
            return !tool({"search", "--class", "trayer"}).isEmpty();
        }, 20s)) << trayer.readAllStandardError().toStdString();
    }

    void TearDown() override
    {
        for (QProcess* process : {&program, &trayer, &xvfb}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            ::kill(pid_t(process->processId()), SIGTERM);
            if (!process->waitForFinished(10000))
                process->kill();
        }
    }

    // xdotool's output on this display.
    QString tool(const QStringList& arguments)
    {
        QProcess xdotool;
        xdotool.setProcessEnvironment(environment);
        xdotool.start("xdotool", arguments);
        xdotool.waitForFinished(10000);
        return QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed();
    }

    std::vector<Geometry> visibleWindows()
    {
        std::vector<Geometry> windows;
        const QString ids = tool({"search", "--onlyvisible", "--pid", QString::number(program.processId())});
        for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
            QMap<QString, int> values;
            for (const QString& line : tool({"getwindowgeometry", "--shell", id}).split('\n')) {
                const auto parts = line.split('=');
                if (parts.size() == 2)
                    values[parts[0]] = parts[1].toInt();
            }
            windows.push_back({id, QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"])});
        }
        return windows;
    }

    // The icon, once it docks in the tray at the top right; empty when it does not.
    QRect dockedIcon()
    {
        QRect icon;
        testsupport::pumpUntil([&] {
            const auto windows = visibleWindows();
            if (windows.size() != 1 || windows[0].rect.width() > 24 || windows[0].rect.x() < 1000)
                return false;
            icon = windows[0].rect;
            return true;
        }, 20s);
        return icon;
    }

    // Starts the program on the private display and waits until it has set itself up.
    bool startProgram()
    {
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
        program.setProcessEnvironment(environment);
        program.start(QUILLMERE_PROGRAM, QStringList());
        return testsupport::pumpUntil([&] { return isInitialized(); }, 30s);
    }

    bool isInitialized()
    {
        for (const auto& line : apptest::readLog())
            if (line.text.rfind("application:next check new version ", 0) == 0)
                return true;
        return false;
    }

    apptest::PrivateRuntime runtime;
    QProcess xvfb, trayer, program;
    QString display;
    QProcessEnvironment environment;
};

TEST_F(XvfbTrayTest, NothingShowsUntilTheTrayIconIsClickedThenTheWindowHangsBelowIt)
{
    ASSERT_TRUE(startProgram());

    const QRect icon = dockedIcon();
    ASSERT_TRUE(icon.isValid());

    tool({"mousemove", "--sync", QString::number(icon.center().x()), QString::number(icon.center().y()), "click", "1"});
    QRect shown;
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        for (const auto& window : visibleWindows())
            if (window.rect.width() > 24)
                shown = window.rect;
        return shown.isValid();
    }, 20s));
    EXPECT_GE(shown.top(), icon.bottom());
    EXPECT_LE(shown.left(), icon.center().x());
    EXPECT_GE(shown.right(), icon.center().x());
    EXPECT_LE(shown.right(), 1279);
}

TEST_F(XvfbTrayTest, TheIconsContextMenuIsTheApplicationMenuWhoseQuitEndsTheProgram)
{
    ASSERT_TRUE(startProgram());
    const QRect icon = dockedIcon();
    ASSERT_TRUE(icon.isValid());

    tool({"mousemove", "--sync", QString::number(icon.center().x()), QString::number(icon.center().y()), "click", "3"});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return visibleWindows().size() == 2; }, 20s));
    // Up from no selection picks the menu's last item.
    tool({"key", "Up", "Return"});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return program.state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    bool saidExit = false;
    for (const auto& line : apptest::readLog())
        saidExit = saidExit || line.text == "application:exit";
    EXPECT_TRUE(saidExit);
}

}  // namespace
