#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "InstallerTestSupport.h"

using namespace installertest;

// The built program answers its job's outcome in its exit status.
TEST_F(InstallerTest, ProgramExitStatusFollowsTheJob)
{
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
    };
    const Case cases[] = {
        {"path already gone", {"-install2", QString::fromStdString((home.path() / "missing").string())}, 0},
        // /proc is no device volume, so nothing can eject it.
        {"path on no volume", {"-install2", "/proc/version"}, 1},
    };
    for (const auto& c : cases) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(QUILLMERE_INSTALLER_PROGRAM, c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << c.name;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(process.exitCode(), c.status) << c.name;
    }
}
