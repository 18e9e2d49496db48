/*
 * Tests the alert sheet and sheet presentation of ViewControllerBase, with the controller hosted
 * as the central widget of a shown WindowBase. Each test gets a new window, and the window owns
 * the controller through setCentralWidget. TearDown closes the window and waits until the QPointer
 * turns null, which relies on the window deleting itself when closed. sheet() finds the message
 * box under the window, and completions counts how often a completion callback ran.
 */
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "lib/view/ViewControllerBase.h"
#include "lib/view/WindowBase.h"
#include "support/TestSupport.h"

namespace {

// Exposes the protected dismiss and lets a test set m_closed, which the closed-controller test
// shows stops any alert from appearing.
class TestController : public ViewControllerBase {
public:
    using ViewControllerBase::dismiss;
    void markClosed() { m_closed = true; }
};

class ViewControllerBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = new TestController;
        window->setCentralWidget(controller);
        window->resize(400, 300);
        window->show();
        // The window must really be exposed, because the tests below show that a controller in a
        // hidden window gets no sheet.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        window->close();
        // pumpUntil reports whether the condition came true, so a window that never deletes itself
        // fails the test here.
        EXPECT_TRUE(testsupport::pumpUntil([&] { return window.isNull(); }));
    }

    // Returns the first QMessageBox anywhere beneath the window, or null when no sheet was
    // created.
    QMessageBox* sheet() const { return window->findChild<QMessageBox*>(); }

    // A QPointer so TearDown can see the moment the self-deleting window is destroyed.
    QPointer<WindowBase> window = new WindowBase;
    TestController* controller = nullptr;
    int completions = 0;
};

TEST_F(ViewControllerBaseTest, AlertIsAPlainTextSheetWhoseCompletionRunsOnceWhenItEnds)
{
    // The text holds markup and a link on purpose: the checks below require it to be shown
    // verbatim as plain text, with external links turned off.
    const QString informative = "Cannot open <a href=\"http://127.0.0.1/\">report</a> <b>now</b>";
    controller->showAlertSheet(informative, std::nullopt, [this] { ++completions; });

    QPointer<QMessageBox> box = sheet();
    ASSERT_TRUE(box);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return box->isVisible(); }));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // With no message given, the box's main text stays empty and everything goes in the
    // informative text.
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(box->informativeText(), informative);
    EXPECT_EQ(box->buttons().size(), 1);
    bool informativeShown = false;
    // Finds the label that shows the informative text, since QMessageBox exposes no direct
    // accessor for its format.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text() == informative) {
            informativeShown = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_FALSE(label->openExternalLinks());
        }
    }
    EXPECT_TRUE(informativeShown);
    EXPECT_EQ(completions, 0) << "nothing before the sheet ends";

    // Return presses the only button, which ends the sheet; the box then deletes itself, and only
    // after that must the completion have run once.
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return box.isNull(); }));
    EXPECT_EQ(completions, 1);
}

TEST_F(ViewControllerBaseTest, MessageTextGoesAboveTheInformativeText)
{
    controller->showAlertSheet("Upload failed.", QString("Access <i>Denied</i>"));
    QMessageBox* box = sheet();
    ASSERT_TRUE(box);
    // The optional second argument becomes the main text and the first becomes the informative
    // text, both as plain text.
    EXPECT_EQ(box->text(), "Access <i>Denied</i>");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->informativeText(), "Upload failed.");
    box->close();
}

TEST_F(ViewControllerBaseTest, ClosedControllerShowsNothingAndNeverCompletes)
{
    controller->markClosed();
    controller->showAlertSheet("Gone", std::nullopt, [this] { ++completions; });
    EXPECT_FALSE(sheet());
    EXPECT_EQ(completions, 0);
}

TEST_F(ViewControllerBaseTest, ControllerInNoShownWindowShowsNothing)
{
    // A controller never placed in a window, and then one whose window is hidden, must both show
    // nothing and never complete.
    TestController loose;
    loose.showAlertSheet("Nowhere", std::nullopt, [this] { ++completions; });
    EXPECT_FALSE(loose.findChild<QMessageBox*>());
    window->hide();
    controller->showAlertSheet("Hidden", std::nullopt, [this] { ++completions; });
    EXPECT_FALSE(sheet());
    EXPECT_EQ(completions, 0);
}

TEST_F(ViewControllerBaseTest, CompletionOfADestroyedControllerIsNotCalled)
{
    controller->showAlertSheet("Later", std::nullopt, [this] { ++completions; });
    QPointer<QMessageBox> box = sheet();
    ASSERT_TRUE(box);
    // Destroys the controller while its sheet is still open; the box survives because it lives
    // under the window, and ending it with Escape must not call the completion.
    delete window->takeCentralWidget();
    QTest::keyClick(box, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return box.isNull(); }));
    EXPECT_EQ(completions, 0);
}

TEST_F(ViewControllerBaseTest, SheetIsModalToItsWindowAndDeletesItselfWhenDismissed)
{
    QPointer<TestController> sheetController = new TestController;
    // The new controller becomes its own window-modal window whose parent is the presenting
    // controller's window.
    sheetController->presentAsSheet(controller);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return sheetController->isVisible(); }));
    EXPECT_TRUE(sheetController->isWindow());
    EXPECT_EQ(sheetController->parentWidget(), window.data());
    EXPECT_EQ(sheetController->windowModality(), Qt::WindowModal);

    // Dismissing deletes the sheet controller itself, but leaves the window under it and that
    // window's central widget alone.
    sheetController->dismiss();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return sheetController.isNull(); }));
    EXPECT_TRUE(window->isVisible()) << "the window under the sheet stays";
    EXPECT_EQ(window->centralWidget(), controller);
}

}  // namespace
