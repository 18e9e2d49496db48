// The feedback window: its controls while typing and sending, the send to the fake
// service, the texts kept after a failure, and its opening from the account window.

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "accountwindow/AccountListViewController.h"
#include "application/FeedbackWindow.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "support/TestSupport.h"
#include "support/VellumcrateFake.h"

namespace {

constexpr const char* FEEDBACK_PATTERN = "^/v1/feedback/send\\.json$";

QString text(StringID id, Language language = Language::en)
{
    return QString::fromStdString(StringManager::shared().string(language, id));
}

// The open message boxes on a window.
QList<QMessageBox*> sheets(QWidget* window)
{
    QList<QMessageBox*> open;
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        if (box->isVisible())
            open.append(box);
    return open;
}

class FeedbackWindowTest : public testsupport::TempHomeTest {
protected:
    static void SetUpTestSuite()
    {
        s_fake = std::make_unique<testsupport::VellumcrateFake>();
        ASSERT_TRUE(s_fake->start()) << "the fake service did not start";
    }
    static void TearDownTestSuite() { s_fake.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_fake && s_fake->isRunning());
        ASSERT_TRUE(s_fake->reset());
        standardUserDefaults().set(DEFAULTS_KEY_VELLUMCRATEAPIURL, s_fake->apiBase());
        SystemInfos::setLanguage(Language::en);
        parent.setGeometry(600, 150, 180, 300);
        parent.show();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        QTRY_VERIFY(window.isNull());
        SystemInfos::setLanguage(Language::system);
    }

    static testsupport::VellumcrateFake& fake() { return *s_fake; }

    FeedbackWindow* open()
    {
        window = new FeedbackWindow;
        window->setUp(&parent, [this] { ++closes; });
        window->show();
        return window;
    }
    void type(QWidget* field, const QString& keys) { QTest::keyClicks(field, keys); }

    std::optional<std::string> stored(const char* key) { return standardUserDefaults().string(key); }
    void store(const std::string& name, const std::string& message)
    {
        standardUserDefaults().set(DEFAULTS_KEY_FEEDBACKNAME, name);
        standardUserDefaults().set(DEFAULTS_KEY_FEEDBACKMESSAGE, message);
    }
    std::vector<std::string> sentBodies()
    {
        std::vector<std::string> bodies;
        for (const auto& record : fake().requestLog())
            bodies.push_back(record.paramMap()["body"]);
        return bodies;
    }

    QWidget parent;
    QPointer<FeedbackWindow> window;
    int closes = 0;

private:
    static inline std::unique_ptr<testsupport::VellumcrateFake> s_fake;
};

TEST_F(FeedbackWindowTest, SendIsOnlyOfferedForANameAndAMessage)
{
    open();
    EXPECT_EQ(window->nameText->text(), QString());
    EXPECT_EQ(window->messageText->toPlainText(), QString());
    EXPECT_TRUE(window->progressIndicator->isHidden());

    struct Step {
        const char* name;
        std::function<void()> act;
        bool sendEnabled;
    };
    const Step steps[] = {
        {"nothing typed", [] {}, false},
        {"a name alone", [&] { type(window->nameText, "ann"); }, false},
        {"a message of spaces", [&] { type(window->messageText, "  "); }, true},
        {"the name cleared", [&] { QTest::keyClick(window->nameText, Qt::Key_A, Qt::ControlModifier);
                                   QTest::keyClick(window->nameText, Qt::Key_Backspace); }, false},
        {"a name of a space", [&] { type(window->nameText, " "); }, true},
        {"the message cleared", [&] { window->messageText->clear(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(window->sendButton->isEnabled(), step.sendEnabled);
        EXPECT_TRUE(window->nameText->isEnabled());
        EXPECT_TRUE(window->messageText->isEnabled());
    }
}

TEST_F(FeedbackWindowTest, SendsNameColonMessageThenThanksAndClosesForgettingTheTexts)
{
    store("old", "kept");
    open();
    EXPECT_EQ(window->nameText->text(), QStringLiteral("old"));
    EXPECT_EQ(window->messageText->toPlainText(), QStringLiteral("kept"));
    window->nameText->clear();
    window->messageText->clear();
    type(window->nameText, "ann");
    type(window->messageText, "hel");
    QTest::keyClick(window->messageText, Qt::Key_Return);
    type(window->messageText, "lo");
    EXPECT_EQ(window->messageText->toPlainText(), QStringLiteral("hel\nlo"));

    QTest::mouseClick(window->sendButton, Qt::LeftButton);
    QTRY_VERIFY(!sheets(window).isEmpty());
    // One request: Return in the message sent nothing of its own.
    EXPECT_EQ(sentBodies(), (std::vector<std::string> {"ann:hel\nlo"}));
    QMessageBox* thanks = sheets(window).first();
    EXPECT_EQ(thanks->text(), text(StringID::notifySendedFeedback));
    EXPECT_EQ(thanks->buttons().size(), 1);
    EXPECT_EQ(closes, 0);

    thanks->buttons().first()->click();
    QTRY_VERIFY(window.isNull());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(stored(DEFAULTS_KEY_FEEDBACKNAME), std::nullopt);
    EXPECT_EQ(stored(DEFAULTS_KEY_FEEDBACKMESSAGE), std::nullopt);
}

TEST_F(FeedbackWindowTest, AFailedSendKeepsTheTextsForTheNextWindowUntilOneClosesWithoutFailing)
{
    ASSERT_GT(fake().respond(FEEDBACK_PATTERN, 500, "application/json", "{}"), 0);
    open();
    type(window->nameText, "ann");
    type(window->messageText, "hello");
    QTest::mouseClick(window->sendButton, Qt::LeftButton);
    QTRY_VERIFY(!sheets(window).isEmpty());
    EXPECT_EQ(sentBodies(), (std::vector<std::string> {"ann:hello"}));
    QMessageBox* error = sheets(window).first();
    EXPECT_NE(error->text(), text(StringID::notifySendedFeedback));
    error->buttons().first()->click();
    QTRY_VERIFY(sheets(window).isEmpty());
    // Still open, ready to send again.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->sendButton->isEnabled());
    EXPECT_TRUE(window->progressIndicator->isHidden());

    window->close();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(stored(DEFAULTS_KEY_FEEDBACKNAME), "ann");
    EXPECT_EQ(stored(DEFAULTS_KEY_FEEDBACKMESSAGE), "hello");
    QTRY_VERIFY(window.isNull());

    open();
    EXPECT_EQ(window->nameText->text(), QStringLiteral("ann"));
    EXPECT_EQ(window->messageText->toPlainText(), QStringLiteral("hello"));
    EXPECT_TRUE(window->sendButton->isEnabled());
    window->close();
    EXPECT_EQ(stored(DEFAULTS_KEY_FEEDBACKNAME), std::nullopt);
    EXPECT_EQ(stored(DEFAULTS_KEY_FEEDBACKMESSAGE), std::nullopt);
}

TEST_F(FeedbackWindowTest, WhileSendingOnlyCancelIsUsableAndItStopsTheSend)
{
    const int rule = fake().hold(FEEDBACK_PATTERN);
    ASSERT_GT(rule, 0);
    open();
    type(window->nameText, "ann");
    type(window->messageText, "hello");
    QTest::mouseClick(window->sendButton, Qt::LeftButton);
    ASSERT_TRUE(fake().waitForHeld(1));
    EXPECT_FALSE(window->nameText->isEnabled());
    EXPECT_FALSE(window->messageText->isEnabled());
    EXPECT_FALSE(window->sendButton->isEnabled());
    EXPECT_TRUE(window->progressIndicator->isVisible());
    EXPECT_TRUE(window->cancelButton->isEnabled());

    QTest::mouseClick(window->cancelButton, Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    QTRY_VERIFY(window.isNull());
    EXPECT_EQ(stored(DEFAULTS_KEY_FEEDBACKNAME), std::nullopt);
    EXPECT_EQ(stored(DEFAULTS_KEY_FEEDBACKMESSAGE), std::nullopt);
    EXPECT_GE(fake().release(rule), 0);
}

TEST_F(FeedbackWindowTest, TheAccountWindowOpensOneWindowBesideItselfAndRetitlesIt)
{
    FeedbackWindow::registerWindow();
    auto* controller = new AccountListViewController({}, {});
    auto* column = new QVBoxLayout(&parent);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(controller);
    parent.setGeometry(600, 150, 180, 300);
    QAction* feedback = controller->actionMenu()->actions()[static_cast<int>(AccountListViewController::MenuItem::feedback)];

    feedback->trigger();
    window = qobject_cast<FeedbackWindow*>(controller->feedbackWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QRect placed = window->frameGeometry(), beside = parent.frameGeometry();
    EXPECT_EQ(placed.right() + 1 + static_cast<int>(WINDOW_MARGIN), beside.left());
    EXPECT_LE(std::abs(placed.center().y() - beside.center().y()), 1);

    type(window->nameText, "typed");
    store("stored", "stored");
    feedback->trigger();
    EXPECT_EQ(controller->feedbackWindow(), window.data());
    EXPECT_EQ(window->nameText->text(), QStringLiteral("typed"));
    EXPECT_EQ(window->frameGeometry(), placed);

    SystemInfos::setLanguage(Language::ja);
    controller->updateTexts();
    ASSERT_NE(text(StringID::feedbackNameTitle, Language::ja), text(StringID::feedbackNameTitle));
    EXPECT_EQ(window->windowTitle(), text(StringID::feedbackTitle, Language::ja));
    EXPECT_EQ(window->descriptionLabel->text(), text(StringID::feedbackDescription, Language::ja));
    EXPECT_EQ(window->nameLabel->text(), text(StringID::feedbackNameTitle, Language::ja));
    EXPECT_EQ(window->messageLabel->text(), text(StringID::feedbackMessageTitle, Language::ja));
    EXPECT_EQ(window->sendButton->text(), text(StringID::feedbackSendButtonTitle, Language::ja));
    EXPECT_EQ(window->cancelButton->text(), text(StringID::cancelButtonTitle, Language::ja));

    window->close();
    EXPECT_EQ(controller->feedbackWindow(), nullptr);
}

}  // namespace
