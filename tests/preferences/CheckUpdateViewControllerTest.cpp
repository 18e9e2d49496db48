// The version-check sheet against the fake service: the pause after the answer, the
// three results, the retry alert, and Cancel while the service holds the answer.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

#include "lib/BundleVersion.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/view/PageOpener.h"
#include "preferences/CheckUpdateViewController.h"
#include "support/HeldDelays.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/VersionFakes.h"
#include "vellumcrate/InitializeInfo.h"

namespace {

using namespace std::chrono_literals;

// Path pattern of the initialization request, used to make the service fail it or hold its answer.
const char* const INITIALIZATION = "^/v1/initialization/get\\.json$";

QString text(StringID id)
{
    // Looks up the string in the effective language, so expected texts follow each
    // loadLanguageSetting call.
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

bool hasLine(const std::vector<testsupport::LogLine>& lines, char level, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.level == level && line.text == text; });
}

class CheckUpdateViewControllerTest : public testsupport::TempHomeTest {
protected:
    // The fake services run once for the whole suite, and each SetUp resets them.
    static void SetUpTestSuite() { ASSERT_TRUE(testsupport::VersionFakes::start()); }
    static void TearDownTestSuite() { testsupport::VersionFakes::stop(); }
    static testsupport::VellumcrateFake& newer() { return testsupport::VersionFakes::newer(); }
    static testsupport::VellumcrateFake& current() { return testsupport::VersionFakes::current(); }

    void SetUp() override
    {
        SystemInfos::loadLanguageSetting({"en-US"});
        ASSERT_TRUE(testsupport::VersionFakes::reset());
        // Each URL handed to PageOpener is recorded instead of being opened, and TearDown clears
        // the opener.
        PageOpener::setOpener([this](const QUrl& url) { opened.push_back(url.toString().toStdString()); });
        host.show();
    }
    void TearDown() override { PageOpener::setOpener(nullptr); }

    void useService(testsupport::VellumcrateFake& fake)
    {
        // The controller finds the service through this defaults key, so storing the fake's base
        // URL points it there.
        standardUserDefaults().set(DEFAULTS_KEY_VELLUMCRATEAPIURL, fake.apiBase());
    }

    QPointer<CheckUpdateViewController> present()
    {
        // The delay comes from HeldDelays, so the sheet's pause is queued for the test to run. The
        // returned QPointer turns null once the sheet deletes itself, which is how the tests see
        // it close.
        auto* sheet = new CheckUpdateViewController(info, delays.delay());
        sheet->presentAsSheet(&host);
        return sheet;
    }

    // Waits for the answer and ends the 3-second pause after it.
    void endPause()
    {
        // Exactly one queued delay means the answer arrived and the sheet scheduled its pause; the
        // pause must be 3000 ms, and running it lets the sheet show its result.
        ASSERT_TRUE(testsupport::pumpUntil([&] { return delays.count() == 1; }));
        EXPECT_EQ(delays.next(), std::optional(3000ms));
        delays.runNext();
    }

    static QMessageBox* alertOn(QWidget* sheet)
    {
        // Returns the first visible message box under the sheet, or nullptr while no alert is
        // showing.
        for (auto* box : sheet->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }

    template <class W>
    static W* child(QWidget* sheet, const char* name)
    {
        return sheet->findChild<W*>(QString::fromLatin1(name));
    }

    QWidget host;
    std::shared_ptr<InitializeInfo> info = std::make_shared<InitializeInfo>();
    testsupport::HeldDelays delays;
    std::vector<std::string> opened;
};

TEST_F(CheckUpdateViewControllerTest, UpToDateSaysSoAfterThePauseAndANewerVersionOpensItsPage)
{
    struct Case {
        const char* name;
        const char* language;
        bool newer;
    };
    const std::vector<Case> cases = {
        {"up to date", "en-US", false},
        {"newer, English", "en-US", true},
        {"newer, Japanese", "ja-JP", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh home for each case, so the file written by an earlier case does not exist at the
        // check after the answer.
        testsupport::TempHome caseHome;
        testsupport::LogCapture log("debug");
        SystemInfos::loadLanguageSetting({c.language});
        testsupport::VellumcrateFake& fake = c.newer ? newer() : current();
        useService(fake);
        opened.clear();
        const auto sheet = present();
        auto* message = child<QLabel>(sheet, "messageLabel");
        auto* progress = child<QProgressBar>(sheet, "progressIndicator");
        auto* button = child<QPushButton>(sheet, "cancelButton");
        EXPECT_EQ(message->text(), text(StringID::checkingUpdateMessage));
        EXPECT_EQ(button->text(), text(StringID::cancelButtonTitle));
        EXPECT_TRUE(progress->isVisible());

        ASSERT_TRUE(testsupport::pumpUntil([&] { return delays.count() == 1; }));
        // Answered, yet still checking until the pause ends.
        EXPECT_EQ(message->text(), text(StringID::checkingUpdateMessage));
        // The answer has arrived, but the info file is only present after the pause has run.
        EXPECT_FALSE(std::filesystem::exists(InitializeInfo::filePath()));
        endPause();
        EXPECT_TRUE(std::filesystem::exists(InitializeInfo::filePath()));

        // Log line for the running version, e.g. "preferences:check new version 1.2 34" for short
        // version 1.2 and build 34.
        const std::string running = "preferences:check new version " + BundleVersion::shortVersion() + " " + BundleVersion::build();
        if (c.newer) {
            // Japanese uses the "ja" page and every other language "en", e.g. baseUrl +
            // "/pages/ja/download-mac.html" for ja-JP.
            const std::string page = fake.baseUrl() + "/pages/" + (c.language[0] == 'j' ? "ja" : "en") + "/download-mac.html";
            EXPECT_EQ(opened, std::vector<std::string>{page});
            // With a newer version the sheet closes by itself, without a button click.
            QTRY_VERIFY(sheet.isNull());
            const auto lines = log.lines();
            EXPECT_TRUE(hasLine(lines, 'i', running));
            EXPECT_TRUE(hasLine(lines, 'i', running + " -> " + testsupport::VersionFakes::NEWER_VERSION));
            EXPECT_TRUE(hasLine(lines, 'd', "preferences:open url " + page));
        } else {
            EXPECT_TRUE(opened.empty());
            EXPECT_EQ(message->text(), text(StringID::noUpdateMessage));
            EXPECT_EQ(button->text(), text(StringID::closeButtonTitle));
            EXPECT_FALSE(progress->isVisible());
            button->click();
            QTRY_VERIFY(sheet.isNull());
            const auto lines = log.lines();
            EXPECT_TRUE(hasLine(lines, 'i', running));
            // When up to date, no line starts with the running text followed by " -> ", so no
            // newer version was logged.
            EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                                     [&](const auto& line) { return line.text.rfind(running + " -> ", 0) == 0; }));
        }
    }
}

TEST_F(CheckUpdateViewControllerTest, AFailureOffersRetryUntilTheUserCancels)
{
    useService(current());
    // Makes the initialization request answer with HTTP status 500.
    current().respond(INITIALIZATION, 500, std::nullopt, "", 1, 2);
    const auto sheet = present();
    endPause();
    QMessageBox* alert = nullptr;
    // The alert appears only after the pause; meanwhile the sheet still shows the checking message
    // and the progress bar.
    QTRY_VERIFY((alert = alertOn(sheet)) != nullptr);
    EXPECT_EQ(alert->text(), text(StringID::updateCheckErrorMessage));
    EXPECT_EQ(alert->informativeText(), "HTTP error (status=500).");
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(child<QLabel>(sheet, "messageLabel")->text(), text(StringID::checkingUpdateMessage));
    EXPECT_TRUE(child<QProgressBar>(sheet, "progressIndicator")->isVisible());

    // Retry starts a second request, so another pause must be ended, and the service has then seen
    // two requests.
    QTest::keyClick(alert, Qt::Key_Return);  // Retry
    endPause();
    QTRY_VERIFY((alert = alertOn(sheet)) != nullptr);
    EXPECT_EQ(current().requestLog().size(), 2u);
    // Escape picks Cancel; the sheet closes without opening a page or writing the info file.
    QTest::keyClick(alert, Qt::Key_Escape);  // Cancel
    QTRY_VERIFY(sheet.isNull());
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(std::filesystem::exists(InitializeInfo::filePath()));
}

TEST_F(CheckUpdateViewControllerTest, CancelWhileTheServiceHoldsTheAnswerClosesAtOnceAndStopsTheDownload)
{
    useService(newer());
    newer().hold(INITIALIZATION);
    const auto sheet = present();
    // Waiting for one held request ensures the sheet's download is in flight before the second
    // caller joins it.
    ASSERT_TRUE(newer().waitForHeld(1));
    // Another caller on the same download, behind the sheet.
    std::optional<std::optional<StorageError>> other;
    // The outer optional records that the callback ran; the inner one carries the error, if any.
    info->download(false, [&](std::optional<StorageError> error, bool) { other = error; });

    child<QPushButton>(sheet, "cancelButton")->click();
    // The sheet hides at once on Cancel, before the held download has ended.
    EXPECT_FALSE(sheet->isVisible());
    QTRY_VERIFY(other.has_value());
    ASSERT_TRUE(other->has_value());
    // Cancelling ends the shared download for every caller, so the other caller gets networkError.
    EXPECT_EQ((*other)->code(), StorageError::Code::networkError);
    // The held request is dropped once the download is stopped.
    QTRY_COMPARE(newer().held(), 0);

    // Whatever the sheet left to run after its pause shows nothing.
    while (delays.runNext()) {
    }
    QTRY_VERIFY(sheet.isNull());
    // Running the leftover delays must not pop up an alert as a top-level window either.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(top) && top->isVisible());
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(std::filesystem::exists(InitializeInfo::filePath()));
}

}  // namespace
