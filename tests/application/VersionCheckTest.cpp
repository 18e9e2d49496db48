// The automatic version check against the fake service, with the clock in the test's
// hand: the new-version question, the quiet outcomes, the next due time, and the
// preferences' sheet sharing the download.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "application/AppDelegate.h"
#include "application/ApplicationTestSupport.h"
#include "lib/BundleVersion.h"
#include "lib/Constants.h"
#include "lib/DateUtil.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/UserNotificationCenter.h"
#include "lib/view/PageOpener.h"
#include "preferences/CheckUpdateViewController.h"
#include "support/HeldDelays.h"
#include "support/TestSupport.h"
#include "support/VersionFakes.h"

namespace {

using namespace std::chrono_literals;
using Date = AppDelegate::Date;

const char* const INITIALIZATION = "^/v1/initialization/get\\.json$";

QString text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

QMessageBox* shownAlert()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
            return box;
    return nullptr;
}

std::string dateText(Date date) { return *DateUtil::string(date); }

class VersionCheckTest : public testsupport::TempHomeTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::VersionFakes::start()); }
    static void TearDownTestSuite() { testsupport::VersionFakes::stop(); }
    static testsupport::VellumcrateFake& newer() { return testsupport::VersionFakes::newer(); }
    static testsupport::VellumcrateFake& current() { return testsupport::VersionFakes::current(); }

    void SetUp() override
    {
        ASSERT_TRUE(testsupport::VersionFakes::reset());
        PageOpener::setOpener([this](const QUrl& url) { opened.push_back(url.toString().toStdString()); });
        applicationIsTerminating = false;
    }
    void TearDown() override
    {
        PageOpener::setOpener(nullptr);
        applicationIsTerminating = false;
    }

    // A started delegate (cached information, log at debug) whose check is due now.
    std::shared_ptr<AppDelegate> startDue(testsupport::VellumcrateFake& fake)
    {
        apptest::writeInitializeInfoCache();
        standardUserDefaults().set("loglevel", "debug");
        standardUserDefaults().set(DEFAULTS_KEY_VELLUMCRATEAPIURL, fake.apiBase());
        auto delegate = std::make_shared<AppDelegate>([this] { return now; }, [] {});
        delegate->applicationDidFinishLaunching();
        SystemInfos::loadLanguageSetting({"en-US"});
        now += 60s;
        return delegate;
    }

    // Ends the run and answers its log.
    static std::vector<apptest::LogLine> endRun(AppDelegate& delegate)
    {
        delegate.applicationWillTerminate();
        return apptest::readLog();
    }

    static bool hasLine(const std::vector<apptest::LogLine>& lines, char level, const std::string& text)
    {
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.level == level && l.text == text; });
    }
    static std::size_t failureLines(const std::vector<apptest::LogLine>& lines)
    {
        return std::count_if(lines.begin(), lines.end(), [](const auto& l) {
            return l.level == 'e' && l.text.rfind("application:" + running() + " -> failed:", 0) == 0;
        });
    }
    static std::string running()
    {
        return "check new version " + BundleVersion::shortVersion() + " " + BundleVersion::build();
    }

    apptest::PrivateRuntime runtime;
    Date now = *DateUtil::date(std::string("2026/03/04 05:06:07"));
    std::vector<std::string> opened;
};

TEST_F(VersionCheckTest, ANewerVersionIsAskedAboutAndTheNextCheckCountsFromTheAnswer)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Escape");
        testsupport::TempHome caseHome;
        opened.clear();
        ASSERT_TRUE(newer().clearLog());
        const auto delegate = startDue(newer());
        delegate->processTimer();
        EXPECT_FALSE(delegate->checkUpdateDate().has_value());
        QMessageBox* alert = nullptr;
        QTRY_VERIFY((alert = shownAlert()) != nullptr);
        EXPECT_EQ(alert->text(), text(StringID::confirmNewVersion));
        EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(alert->defaultButton()->text(), text(StringID::okButtonTitle));
        EXPECT_EQ(alert->escapeButton()->text(), text(StringID::cancelButtonTitle));
        // Cached before the question.
        InitializeInfo cached;
        ASSERT_TRUE(cached.load());
        EXPECT_EQ(cached.lastVersion(), testsupport::VersionFakes::NEWER_VERSION);
        // Ticks while the question is open start nothing.
        delegate->processTimer();
        EXPECT_EQ(newer().requestLog().size(), 1u);

        now += 5min;
        QTest::keyClick(alert, ok ? Qt::Key_Return : Qt::Key_Escape);
        const std::string page = newer().baseUrl() + "/pages/en/download-mac.html";
        EXPECT_EQ(opened, ok ? std::vector<std::string>{page} : std::vector<std::string>{});
        ASSERT_TRUE(delegate->checkUpdateDate().has_value());
        EXPECT_EQ(*delegate->checkUpdateDate(), now + 86400s);
        EXPECT_EQ(standardUserDefaults().string("nextversioncheck"), dateText(now + 86400s));

        const auto lines = endRun(*delegate);
        EXPECT_TRUE(hasLine(lines, 'i', "application:" + running()));
        EXPECT_TRUE(hasLine(lines, 'i', "application:" + running() + " -> " + testsupport::VersionFakes::NEWER_VERSION));
        EXPECT_EQ(hasLine(lines, 'd', "application:open url " + page), ok);
        EXPECT_TRUE(hasLine(lines, 'i', "application:next check new version " + dateText(now + 86400s)));
    }
}

TEST_F(VersionCheckTest, NoNewerVersionOrAFailureReschedulesWithoutAsking)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "500" : "the running version");
        testsupport::TempHome caseHome;
        if (fails)
            current().respond(INITIALIZATION, 500, std::nullopt, "");
        const auto delegate = startDue(current());
        delegate->processTimer();
        QTRY_VERIFY(delegate->checkUpdateDate().has_value());
        EXPECT_EQ(*delegate->checkUpdateDate(), now + 86400s);
        EXPECT_EQ(standardUserDefaults().string("nextversioncheck"), dateText(now + 86400s));
        EXPECT_EQ(shownAlert(), nullptr);
        EXPECT_TRUE(opened.empty());
        // The cache keeps what start-up read.
        InitializeInfo cached;
        ASSERT_TRUE(cached.load());
        EXPECT_EQ(cached.lastVersion(), "1.0.0");

        const auto lines = endRun(*delegate);
        EXPECT_EQ(failureLines(lines), fails ? 1u : 0u);
        EXPECT_TRUE(hasLine(lines, 'i', "application:next check new version " + dateText(now + 86400s)));
    }
}

TEST_F(VersionCheckTest, TheSheetOnTheSameDownloadTakesItsResultAndItsCancelFailsTheCheck)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "the sheet cancelled" : "the answer released");
        testsupport::TempHome caseHome;
        opened.clear();
        const int held = newer().hold(INITIALIZATION);
        const auto delegate = startDue(newer());
        delegate->processTimer();
        ASSERT_TRUE(newer().waitForHeld(1));

        QWidget host;
        host.show();
        testsupport::HeldDelays delays;
        QPointer sheet = new CheckUpdateViewController(delegate->initializeInfo(), delays.delay());
        sheet->presentAsSheet(&host);
        if (cancel)
            sheet->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        else
            EXPECT_EQ(newer().release(held), 1);

        QTRY_VERIFY(delegate->checkUpdateDate().has_value());
        EXPECT_EQ(*delegate->checkUpdateDate(), now + 86400s);
        EXPECT_EQ(shownAlert(), nullptr);
        if (!cancel) {
            ASSERT_TRUE(testsupport::pumpUntil([&] { return delays.count() == 1; }));
            delays.runNext();
            EXPECT_EQ(opened, std::vector<std::string>{newer().baseUrl() + "/pages/en/download-mac.html"});
        }
        QTRY_VERIFY(sheet.isNull());
        const auto lines = endRun(*delegate);
        EXPECT_EQ(failureLines(lines), cancel ? 1u : 0u);
        EXPECT_FALSE(hasLine(lines, 'i', "application:" + running() + " -> " + testsupport::VersionFakes::NEWER_VERSION));
        ASSERT_TRUE(newer().reset());
    }
}

}  // namespace
