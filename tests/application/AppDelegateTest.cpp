#include <QWidget>
#include <gtest/gtest.h>

#include "application/AppDelegate.h"
#include "application/InitializeInfoDownloadWindowStarter.h"
#include "application/ApplicationTestSupport.h"
#include "application/InstanceGuard.h"
#include "lib/BundleIdentifier.h"
#include "preferences/InstanceSocketClient.h"
#include "lib/BundleVersion.h"
#include "lib/DateUtil.h"
#include "lib/StandardUserDefaults.h"
#include "lib/UserNotificationCenter.h"
#include "lib/view/Window.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using Date = AppDelegate::Date;

// Records when a version check was asked for.
class RecordingDelegate : public AppDelegate {
public:
    RecordingDelegate(Date* now, int* terminations)
        : AppDelegate([now] { return *now; }, [terminations] { ++*terminations; })
    {
    }
    void checkNewVersion() override { checks.push_back(isInitialized()); }
    std::vector<bool> checks;  // isInitialized() at each check
};

// Stands in for the initialization-information window: answers at once.
class StandInWindow : public QWidget, public InitializeInfoDownloadWindowStarter {
public:
    static inline bool answer = false;
    void start(const std::shared_ptr<InitializeInfo>&, std::function<void(bool)> completion) override {
        completion(answer);
        close();
    }
};

// A whole second, as the stored form keeps it.
Date someNow()
{
    return *DateUtil::date(std::string("2026/03/04 05:06:07"));
}

bool hasLine(const std::vector<apptest::LogLine>& lines, const std::string& text)
{
    for (const auto& line : lines)
        if (line.text == text)
            return true;
    return false;
}

class AppDelegateTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override { applicationIsTerminating = false; }
    void TearDown() override { applicationIsTerminating = false; }

    std::shared_ptr<RecordingDelegate> start()
    {
        auto delegate = std::make_shared<RecordingDelegate>(&now, &terminations);
        delegate->applicationDidFinishLaunching();
        return delegate;
    }

    apptest::PrivateRuntime runtime;
    Date now = someNow();
    int terminations = 0;
};

TEST_F(AppDelegateTest, StartWithCachedInformationLogsAndSchedulesTheVersionCheck)
{
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        Date expectedDue;
        std::vector<bool> checksAfterStart;
    };
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, someNow() + 60s, {}},
        {"not a date", std::string("tomorrow"), someNow() + 60s, {}},
        {"a future time", std::string("2026/03/04 06:00:00"), *DateUtil::date(std::string("2026/03/04 06:00:00")), {}},
        // Due already: the timer fires inside initialize, before it ends.
        {"a past time", std::string("2026/03/01 00:00:00"), *DateUtil::date(std::string("2026/03/01 00:00:00")), {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempHome home;
        apptest::writeInitializeInfoCache();
        if (c.stored)
            standardUserDefaults().set("nextversioncheck", *c.stored);

        const auto delegate = start();
        ASSERT_TRUE(delegate->isInitialized());
        EXPECT_EQ(delegate->checks, c.checksAfterStart);
        const auto dueText = *DateUtil::string(c.expectedDue);
        EXPECT_EQ(standardUserDefaults().string("nextversioncheck"), dueText);

        // Ticks while the check runs (or before the time) start nothing new.
        delegate->processTimer();
        EXPECT_EQ(delegate->checks, c.checksAfterStart);
        now = std::max(now, c.expectedDue);
        delegate->processTimer();
        delegate->processTimer();
        EXPECT_EQ(delegate->checks.size(), 1u);

        delegate->applicationWillTerminate();
        EXPECT_EQ(terminations, 0);
        const auto lines = apptest::readLog();
        EXPECT_TRUE(hasLine(lines, "application:start " + BundleVersion::shortVersion() + "(" + BundleVersion::build() + ")"));
        EXPECT_TRUE(hasLine(lines, "application:next check new version " + dueText));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().text, "application:exit");
        EXPECT_TRUE(std::filesystem::exists(apptest::historyFile()));
        EXPECT_TRUE(applicationIsTerminating);
        applicationIsTerminating = false;
        now = someNow();
    }
}

TEST_F(AppDelegateTest, InitializationInformationWindowDecidesBetweenInitializeAndTermination)
{
    Window::registerWindow("InitializeInfoDownloadWindow", [](QObject*) { return std::make_unique<StandInWindow>(); });
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted ? "accepted" : "declined");
        testsupport::TempHome home;
        StandInWindow::answer = accepted;
        terminations = 0;

        const auto delegate = start();
        EXPECT_EQ(delegate->isInitialized(), accepted);
        EXPECT_EQ(terminations, accepted ? 0 : 1);
        delegate->applicationWillTerminate();

        const auto lines = apptest::readLog();
        EXPECT_TRUE(hasLine(lines, "application:open initialize info download window"));
        EXPECT_EQ(hasLine(lines, "application:aggree initialize info"), accepted);
        EXPECT_EQ(hasLine(lines, "application:download initialize info failed"), !accepted);
        // Declined: nothing was loaded, so nothing is written.
        EXPECT_EQ(std::filesystem::exists(apptest::historyFile()), accepted);
        EXPECT_EQ(standardUserDefaults().string("nextversioncheck").has_value(), accepted);
        EXPECT_EQ(standardUserDefaults().object("accounts").has_value(), accepted);
        EXPECT_EQ(applicationIsTerminating, accepted);
        applicationIsTerminating = false;
    }
    Window::registerWindow("InitializeInfoDownloadWindow", nullptr);
}

TEST_F(AppDelegateTest, WithoutTrayTheWindowShowsFramedAndALaterStartBringsItBack)
{
    apptest::writeInitializeInfoCache();
    const auto delegate = start();
    ASSERT_NE(delegate->popover(), nullptr);
    QWidget* window = delegate->popover()->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);

    window->close();
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(InstanceSocketClient::send(*InstanceGuard::socketPath(applicationBundleIdentifier), InstanceGuard::ACTIVATE, false));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return window->isVisible(); }));

    delegate->applicationWillTerminate();
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
