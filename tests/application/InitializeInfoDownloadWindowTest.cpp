// The initialization-information window against the fake service: the download with its
// retry alert, the agreement pane, the answers and their order, and the real web view.
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <gtest/gtest.h>

#include "application/AgreementWebModule.h"
#include "application/AgreementWebView.h"
#include "application/AppDelegate.h"
#include "application/ApplicationTestSupport.h"
#include "application/InitializeInfoDownloadWindow.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/UserNotificationCenter.h"
#include "lib/view/Window.h"
#include "support/HeldDelays.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/VellumcrateFake.h"

namespace {

using namespace std::chrono_literals;

const char* const INITIALIZATION = "^/v1/initialization/get\\.json$";

QString text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

// Records what the window asks of its page; the test says when the main frame finished.
class FakeAgreementView : public AgreementView {
public:
    void load(const QUrl& url) override { loads.push_back(url); }
    void back() override { ++backs; }
    void forward() override { ++forwards; }
    bool canGoBack() const override { return goesBack; }
    bool canGoForward() const override { return goesForward; }
    void finish(bool ok) { emit mainFrameLoadFinished(ok); }

    std::vector<QUrl> loads;
    int backs = 0;
    int forwards = 0;
    bool goesBack = false;
    bool goesForward = false;
};

// Notes, in order, the answer (with whether the window was still shown and the cache
// written) and the window's close (with whether the cache was written by then).
class Recorder : public QObject {
public:
    std::vector<std::string> events;

    std::function<void(bool)> completion(QWidget* window)
    {
        return [this, window = QPointer(window)](bool accepted) {
            events.push_back(std::string(accepted ? "true" : "false") + (window && window->isVisible() ? " shown" : " hidden") +
                             cacheState());
        };
    }
    static std::string cacheState()
    {
        return std::filesystem::exists(InitializeInfo::filePath()) ? " cached" : " uncached";
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            events.push_back("close" + cacheState());
        return false;
    }
};

class InitializeInfoDownloadWindowTest : public testsupport::TempHomeTest {
protected:
    static void SetUpTestSuite()
    {
        s_fake = new testsupport::VellumcrateFake;
        ASSERT_TRUE(s_fake->startWithOwnPages("1.0.0"));
    }
    static void TearDownTestSuite()
    {
        delete s_fake;
        s_fake = nullptr;
    }

    void SetUp() override
    {
        SystemInfos::loadLanguageSetting({"en-US"});
        ASSERT_TRUE(fake().reset());
        standardUserDefaults().set(DEFAULTS_KEY_VELLUMCRATEAPIURL, fake().apiBase());
    }

    static testsupport::VellumcrateFake& fake() { return *s_fake; }

    // A shown window with a fake page, started.
    QPointer<InitializeInfoDownloadWindow> open(FakeAgreementView*& view)
    {
        view = new FakeAgreementView;
        auto* window = new InitializeInfoDownloadWindow(view, delays.delay());
        window->installEventFilter(&recorder);
        window->show();
        window->start(info, recorder.completion(window));
        return window;
    }

    // Waits out the 3-second pause, which must have been asked for.
    void endPause()
    {
        ASSERT_EQ(delays.count(), 1u);
        EXPECT_EQ(delays.next(), std::optional(3000ms));
        delays.runNext();
    }

    static QMessageBox* alertOf(QWidget* window)
    {
        for (auto* box : window->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }

    static QPushButton* buttonTitled(QMessageBox* box, StringID id)
    {
        for (auto* button : box->buttons())
            if (button->text() == text(id))
                return static_cast<QPushButton*>(button);
        return nullptr;
    }

    template <class W>
    static W* child(QWidget* window, const char* name)
    {
        return window->findChild<W*>(QString::fromLatin1(name));
    }

    static inline testsupport::VellumcrateFake* s_fake = nullptr;
    std::shared_ptr<InitializeInfo> info = std::make_shared<InitializeInfo>();
    testsupport::HeldDelays delays;
    Recorder recorder;
};

TEST_F(InitializeInfoDownloadWindowTest, FailedDownloadRetriesThenTheAgreementWaitsForItsPageAndAcceptSavesLast)
{
    fake().respond(INITIALIZATION, 500, std::nullopt, "");
    FakeAgreementView* view = nullptr;
    const auto window = open(view);
    auto* message = child<QLabel>(window, "messageLabel");
    auto* progress = child<QProgressBar>(window, "progressIndicator");
    auto* accept = child<QPushButton>(window, "agreementAcceptButton");
    auto* decline = child<QPushButton>(window, "agreementDeclineButton");
    auto* back = child<QPushButton>(window, "agreementBackButton");
    auto* forward = child<QPushButton>(window, "agreementForwardButton");
    auto* pane = child<QWidget>(window, "agreementPainView");
    const auto waiting = [&] {
        return message->text() == text(StringID::initializeDownloadMessage) && progress->isVisible() &&
               !accept->isEnabled() && !decline->isEnabled() && !back->isVisible() && !forward->isVisible();
    };
    EXPECT_TRUE(waiting());
    EXPECT_EQ(accept->text(), text(StringID::acceptButtonTitle));
    EXPECT_EQ(decline->text(), text(StringID::declineButtonTitle));
    EXPECT_EQ(pane->height(), 0);

    endPause();
    QMessageBox* alert = nullptr;
    QTRY_VERIFY((alert = alertOf(window)) != nullptr);
    EXPECT_EQ(alert->text(), text(StringID::initializeDownloadErrorMessage));
    EXPECT_EQ(alert->informativeText(), "HTTP error (status=500).");
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->defaultButton(), buttonTitled(alert, StringID::retryButtonTitle));
    EXPECT_EQ(alert->escapeButton(), buttonTitled(alert, StringID::cancelButtonTitle));
    EXPECT_TRUE(waiting());

    buttonTitled(alert, StringID::retryButtonTitle)->click();
    EXPECT_EQ(fake().requestLog().size(), 1u);
    endPause();
    QTRY_COMPARE(view->loads.size(), 1u);
    EXPECT_EQ(view->loads[0], QUrl(QString::fromStdString(fake().baseUrl() + "/pages/en/license.html")));
    EXPECT_EQ(fake().requestLog().size(), 2u);
    QTRY_COMPARE(pane->height(), InitializeInfoDownloadWindow::AGREEMENT_PANE_HEIGHT);
    EXPECT_TRUE(waiting());

    // A failed load is no finished one.
    view->finish(false);
    EXPECT_TRUE(waiting());
    view->finish(true);
    EXPECT_TRUE(accept->isEnabled());
    EXPECT_TRUE(decline->isEnabled());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(message->text(), text(StringID::agreementMessage));
    EXPECT_FALSE(back->isVisible());

    // A followed link.
    view->goesBack = true;
    view->finish(true);
    EXPECT_TRUE(back->isVisible() && back->isEnabled());
    EXPECT_TRUE(forward->isVisible() && !forward->isEnabled());
    EXPECT_TRUE(recorder.events.empty());

    accept->click();
    const std::vector<std::string> expected = {"true shown uncached", "close uncached"};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_TRUE(std::filesystem::exists(InitializeInfo::filePath()));
    QTRY_VERIFY(window.isNull());
    InitializeInfo cached;
    EXPECT_TRUE(cached.load());
    EXPECT_EQ(cached.agreementURL(), fake().baseUrl() + "/pages/en/license.html");
}

TEST_F(InitializeInfoDownloadWindowTest, ControlBracketsGoBackAndForwardAndOtherKeysDoNot)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int backs, forwards;
    };
    const std::vector<Case> cases = {
        {"Ctrl+[", Qt::Key_BracketLeft, Qt::ControlModifier, 1, 0},
        {"Ctrl+]", Qt::Key_BracketRight, Qt::ControlModifier, 0, 1},
        {"Ctrl+[ on the keypad", Qt::Key_BracketLeft, Qt::ControlModifier | Qt::KeypadModifier, 1, 0},
        {"Ctrl+Shift+[", Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier, 0, 0},
        {"Ctrl+Alt+]", Qt::Key_BracketRight, Qt::ControlModifier | Qt::AltModifier, 0, 0},
        {"[", Qt::Key_BracketLeft, Qt::NoModifier, 0, 0},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, 0, 0},
    };
    FakeAgreementView* view = nullptr;
    const auto window = open(view);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->backs = view->forwards = 0;
        QTest::keyClick(window, c.key, c.modifiers);
        EXPECT_EQ(view->backs, c.backs);
        EXPECT_EQ(view->forwards, c.forwards);
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(recorder.events.empty());
    window->close();
}

TEST_F(InitializeInfoDownloadWindowTest, EveryOtherWayOutAnswersFalseOnceBeforeTheCloseAndSavesNothing)
{
    using Way = std::function<void(InitializeInfoDownloadWindow&, FakeAgreementView&)>;
    const auto pageShown = [this](FakeAgreementView& view) {
        endPause();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !view.loads.empty(); }));
        view.finish(true);
    };
    struct Case {
        const char* name;
        bool failFirst;
        Way way;
        // A close from outside comes first and asks for the answer.
        std::vector<std::string> expected = {"false shown uncached", "close uncached"};
    };
    const std::vector<std::string> closedFirst = {"close uncached", "false shown uncached"};
    const std::vector<Case> cases = {
        {"Cancel in the retry alert", true,
         [this](InitializeInfoDownloadWindow& window, FakeAgreementView&) {
             endPause();
             ASSERT_TRUE(testsupport::pumpUntil([&] { return alertOf(&window) != nullptr; }));
             QTest::keyClick(alertOf(&window), Qt::Key_Escape);
         }},
        {"Decline", false,
         [&](InitializeInfoDownloadWindow& window, FakeAgreementView& view) {
             pageShown(view);
             child<QPushButton>(&window, "agreementDeclineButton")->click();
         }},
        {"the frame's close while the page shows", false,
         [&](InitializeInfoDownloadWindow& window, FakeAgreementView& view) {
             pageShown(view);
             window.close();
         },
         closedFirst},
        {"Ctrl+W while it waits", false,
         [](InitializeInfoDownloadWindow& window, FakeAgreementView&) {
             QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
         },
         closedFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fake().reset());
        if (c.failFirst)
            fake().respond(INITIALIZATION, 500, std::nullopt, "");
        recorder.events.clear();
        FakeAgreementView* view = nullptr;
        const auto window = open(view);
        c.way(*window, *view);
        EXPECT_EQ(recorder.events, c.expected);
        QTRY_VERIFY(window.isNull());
        // A pause still held finds the window gone.
        while (delays.runNext()) {
        }
        EXPECT_EQ(recorder.events, c.expected);
        EXPECT_FALSE(std::filesystem::exists(InitializeInfo::filePath()));
    }
}

TEST_F(InitializeInfoDownloadWindowTest, AnAgreementAddressThatIsNoWebPageTakesTheRetryAlert)
{
    const std::string page = R"({"en": "file:///etc/passwd", "jp": "file:///etc/passwd"})";
    fake().respond(INITIALIZATION, 200, std::string("application/json"),
                   R"({"entry": {"vellumcrate": )" + page + R"(, "zph": )" + page +
                       R"(}, "quillmere_ver": {"mac": {"en": "file:///x", "jp": "file:///x", "ver": "1.0.0"},)"
                       R"( "win": {"en": "file:///x", "jp": "file:///x", "ver": "1.0.0"}}, "license": )" +
                       page + R"(, "help": )" + page + R"(, "opnsource": )" + page + "}");
    FakeAgreementView* view = nullptr;
    const auto window = open(view);
    endPause();
    QMessageBox* alert = nullptr;
    QTRY_VERIFY((alert = alertOf(window)) != nullptr);
    EXPECT_EQ(alert->text(), text(StringID::initializeDownloadErrorMessage));
    EXPECT_EQ(alert->informativeText(), "");
    EXPECT_TRUE(view->loads.empty());

    // The next answer is the service's own.
    buttonTitled(alert, StringID::retryButtonTitle)->click();
    endPause();
    QTRY_COMPARE(view->loads.size(), 1u);
    window->close();
}

// Start-up with the window: its answer decides between initialize and the end.
TEST_F(InitializeInfoDownloadWindowTest, StartUpInitializesAfterAcceptAndEndsAfterAnyOtherClose)
{
    FakeAgreementView* view = nullptr;
    Window::registerWindow("InitializeInfoDownloadWindow", [&](QObject*) {
        view = new FakeAgreementView;
        return std::make_unique<InitializeInfoDownloadWindow>(view, delays.delay());
    });
    apptest::PrivateRuntime runtime;
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "Accept" : "Ctrl+W");
        testsupport::TempHome caseHome;
        standardUserDefaults().set(DEFAULTS_KEY_VELLUMCRATEAPIURL, fake().apiBase());
        int terminations = 0;
        const auto delegate = std::make_shared<AppDelegate>(AppDelegate::Clock(), [&] { ++terminations; });
        delegate->applicationDidFinishLaunching();
        QWidget* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<InitializeInfoDownloadWindow*>(top) && top->isVisible())
                window = top;
        ASSERT_NE(qobject_cast<InitializeInfoDownloadWindow*>(window), nullptr);
        if (accept) {
            endPause();
            ASSERT_TRUE(testsupport::pumpUntil([&] { return !view->loads.empty(); }));
            view->finish(true);
            child<QPushButton>(window, "agreementAcceptButton")->click();
        } else {
            QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        }
        EXPECT_EQ(delegate->isInitialized(), accept);
        EXPECT_EQ(terminations, accept ? 0 : 1);
        delegate->applicationWillTerminate();

        const auto lines = apptest::readLog();
        const auto has = [&](const std::string& line) {
            return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.text == line; });
        };
        EXPECT_EQ(has("application:aggree initialize info"), accept);
        EXPECT_EQ(has("application:download initialize info failed"), !accept);
        EXPECT_EQ(std::filesystem::exists(InitializeInfo::filePath()), accept);
        EXPECT_EQ(std::filesystem::exists(apptest::historyFile()), accept);
        if (!accept) {
            EXPECT_FALSE(standardUserDefaults().object("accounts").has_value());
        }
        while (delays.runNext()) {
        }
        applicationIsTerminating = false;
    }
    Window::registerWindow("InitializeInfoDownloadWindow", nullptr);
}

// The real page: Qt WebEngine on the fake's agreement and its second page.
TEST_F(InitializeInfoDownloadWindowTest, TheWebViewEnablesTheAnswersAndFollowsLinksBackAndForward)
{
    // This program links Qt WebEngine itself, so the module may come after the application object.
    ASSERT_TRUE(AgreementWebModule::load(QUILLMERE_AGREEMENT_MODULE_PATH));
    auto* view = new AgreementWebView;
    auto* window = new InitializeInfoDownloadWindow(view, delays.delay());
    QPointer guard(window);
    window->show();
    window->start(info, recorder.completion(window));
    endPause();
    auto* accept = child<QPushButton>(window, "agreementAcceptButton");
    auto* back = child<QPushButton>(window, "agreementBackButton");
    auto* forward = child<QPushButton>(window, "agreementForwardButton");
    QTRY_VERIFY_WITH_TIMEOUT(accept->isEnabled(), 60000);
    EXPECT_FALSE(back->isVisible());
    EXPECT_EQ(view->webView()->url(), QUrl(QString::fromStdString(fake().baseUrl() + "/pages/en/license.html")));

    // A click of the user's: history entries a page adds by script alone are skipped on the way back.
    QVariant linkCentre;
    view->webView()->page()->runJavaScript(
        QStringLiteral("(() => { const r = document.getElementById('link').getBoundingClientRect();"
                       " return [r.x + r.width / 2, r.y + r.height / 2]; })()"),
        [&](const QVariant& result) { linkCentre = result; });
    QTRY_VERIFY(linkCentre.isValid());
    const auto centre = linkCentre.toList();
    ASSERT_EQ(centre.size(), 2);
    QWidget* content = view->webView()->focusProxy();
    ASSERT_NE(content, nullptr);
    // A click that comes before the page takes input is lost: click until the link is followed.
    int followed = 0;
    QObject::connect(view->webView(), &QWebEngineView::loadStarted, window, [&] { ++followed; });
    for (int attempt = 0; attempt < 10 && followed == 0; ++attempt) {
        QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(centre[0].toInt(), centre[1].toInt()));
        testsupport::pumpUntil([&] { return followed > 0; }, 3s);
    }
    QTRY_VERIFY_WITH_TIMEOUT(back->isVisible() && back->isEnabled() && !forward->isEnabled(), 30000);
    EXPECT_TRUE(view->webView()->url().path().endsWith("/license-details.html"));

    int starts = 0;
    QObject::connect(view->webView(), &QWebEngineView::loadStarted, window, [&] { ++starts; });
    QTest::keyClick(window, Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_BracketLeft, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(forward->isEnabled() && !back->isEnabled(), 30000);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(view->webView()->url().path().endsWith("/license.html"));

    accept->click();
    EXPECT_EQ(recorder.events.front(), "true shown uncached");
    QTRY_VERIFY(guard.isNull());
}

// A page that cannot be made (no module, or one that came too late) leaves the pane
// empty, never finished, and the log says why.
TEST_F(InitializeInfoDownloadWindowTest, WithoutTheModuleThePageStaysEmptyAndTheLogSaysWhy)
{
    EXPECT_FALSE(AgreementWebModule::load(std::filesystem::path(QUILLMERE_AGREEMENT_MODULE_PATH).parent_path() /
                                          "no-such-module.so"));
    testsupport::LogCapture log;
    auto* view = new AgreementWebView;
    int finished = 0;
    QObject::connect(view, &AgreementView::mainFrameLoadFinished, [&] { ++finished; });
    auto* window = new InitializeInfoDownloadWindow(view, delays.delay());
    QPointer guard(window);
    window->show();
    EXPECT_EQ(view->webView(), nullptr);
    view->load(QUrl("https://example.com/"));
    view->back();
    view->forward();
    EXPECT_FALSE(view->canGoBack());
    EXPECT_FALSE(view->canGoForward());
    EXPECT_EQ(finished, 0);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 'e');
    EXPECT_TRUE(lines[0].text.starts_with("agreement-page:no page: ")) << lines[0].text;
    EXPECT_NE(lines[0].text.find("no-such-module.so"), std::string::npos) << lines[0].text;
    window->close();
    QTRY_VERIFY(guard.isNull());
}

}  // namespace
