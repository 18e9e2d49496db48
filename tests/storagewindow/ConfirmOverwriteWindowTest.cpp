/*
 * Tests ConfirmOverwriteWindow. The window is loaded by name from the window registry, then given
 * a delegate, the item's name and a completion through setUp. The fixture's open() records each
 * completion call as an Answer, holding the result and the check box state, while
 * RecordingDelegate records each window that says it will close. The cases check the first look of
 * the window, the plain-text naming, exactly one answer for each way the window can end, the reset
 * done by a second setUp, and an answer even when the delegate is gone or the window is deleted
 * without closing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "lib/StringManager.h"
#include "lib/view/Window.h"
#include "storagewindow/ConfirmOverwriteWindow.h"
#include "support/TestSupport.h"

using testsupport::pumpUntil;

namespace {

struct Answer {
    OverwriteConfirmResult result;
    bool doNotConfirm;
    // The defaulted == lets whole vectors of answers be compared in one expectation.
    bool operator==(const Answer&) const = default;
};

class RecordingDelegate final : public ConfirmOverwriteWindowDelegate {
public:
    void confirmOverwriteWindowWillClose(ConfirmOverwriteWindow& window) override { closed.push_back(&window); }
    std::vector<ConfirmOverwriteWindow*> closed;
};

class ConfirmOverwriteWindowTest : public ::testing::Test {
protected:
    // A QPointer becomes null when the widget is deleted, which lets the tests wait for the window
    // to delete itself after closing.
    QPointer<ConfirmOverwriteWindow> open(const QString& name = "report.txt")
    {
        QPointer<ConfirmOverwriteWindow> window =
            Window::loadWindow<ConfirmOverwriteWindow>(ConfirmOverwriteWindow::WINDOW_NAME, nullptr);
        // loadWindow can return null. It is returned as is, so the caller's ASSERT reports it.
        if (!window)
            return window;
        window->setUp(delegate, name, [this](OverwriteConfirmResult result, bool doNotConfirm) {
            answers.push_back({result, doNotConfirm});
        });
        window->show();
        return window;
    }

    // Each test gets a fresh delegate, and the last test resets it while a window is still open.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::vector<Answer> answers;
};

// Fresh from the registry, the window has no parent, is not modal and has no title. Its box is off
// and only Abort and Overwrite are shown.
TEST_F(ConfirmOverwriteWindowTest, ComesFromTheRegistryAsAPlainTopLevelWindow)
{
    auto window = open();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->windowTitle().isEmpty());
    EXPECT_FALSE(window->doNotConfirmCheckButton()->isChecked());
    EXPECT_FALSE(window->bothButton()->isVisible());
    EXPECT_TRUE(window->abortButton()->isVisible());
    EXPECT_TRUE(window->overwriteButton()->isVisible());
    window->close();
}

TEST_F(ConfirmOverwriteWindowTest, NamesTheItemAsPlainText)
{
    // The name carries markup, and the label's plain-text format shows it literally rather than as
    // bold text.
    const QString name = "<b>a&amp;b</b>.txt";
    auto window = open(name);
    ASSERT_TRUE(window);
    // The expected text comes from the same string table, with @TARGET replaced by the raw name.
    const QString expected = QString::fromStdString(StringManager::shared().string(
        SystemInfos::effectiveLanguage(), StringID::confirmOverwriteMessage, {{"@TARGET", name.toStdString()}}));
    EXPECT_EQ(window->messageLabel()->text(), expected);
    EXPECT_TRUE(window->messageLabel()->text().contains(name));
    EXPECT_EQ(window->messageLabel()->textFormat(), Qt::PlainText);
    window->close();
}

TEST_F(ConfirmOverwriteWindowTest, AnswersOnceHoweverItEnds)
{
    using Way = std::function<void(ConfirmOverwriteWindow&)>;
    const Way clickOverwrite = [](ConfirmOverwriteWindow& w) { QTest::mouseClick(w.overwriteButton(), Qt::LeftButton); };
    const Way clickAbort = [](ConfirmOverwriteWindow& w) { QTest::mouseClick(w.abortButton(), Qt::LeftButton); };
    const Way closeButton = [](ConfirmOverwriteWindow& w) { w.close(); };
    const Way ctrlW = [](ConfirmOverwriteWindow& w) { QTest::keyClick(&w, Qt::Key_W, Qt::ControlModifier); };
    const struct {
        const char* name;
        Way way;
        bool box;
        OverwriteConfirmResult result;
    } cases[] = {
        {"overwrite, box on", clickOverwrite, true, OverwriteConfirmResult::overwrite},
        {"overwrite, box off", clickOverwrite, false, OverwriteConfirmResult::overwrite},
        {"abort, box on", clickAbort, true, OverwriteConfirmResult::abort},
        {"close button, box on", closeButton, true, OverwriteConfirmResult::abort},
        {"close button, box off", closeButton, false, OverwriteConfirmResult::abort},
        {"Ctrl+W, box on", ctrlW, true, OverwriteConfirmResult::abort},
    };
    // Each case opens a fresh window and clears the records, so each must produce exactly one
    // answer and one close notice.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        answers.clear();
        delegate->closed.clear();
        auto window = open();
        ASSERT_TRUE(window);
        // The window must be exposed before clicks and key presses reach it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The raw pointer is kept because the QPointer becomes null once the window is deleted,
        // and the delegate's record is compared against it.
        ConfirmOverwriteWindow* raw = window;
        if (entry.box)
            QTest::mouseClick(window->doNotConfirmCheckButton(), Qt::LeftButton);
        entry.way(*window);
        ASSERT_TRUE(pumpUntil([&] { return window.isNull(); }));  // closed, and gone
        // Closing by the close button or by Ctrl+W answers abort, and every way of ending carries
        // the box state along.
        EXPECT_EQ(answers, (std::vector<Answer>{{entry.result, entry.box}}));
        EXPECT_EQ(delegate->closed, std::vector<ConfirmOverwriteWindow*>{raw});
    }
}

TEST_F(ConfirmOverwriteWindowTest, BothStaysHiddenAtEverySetUp)
{
    auto window = open();
    ASSERT_TRUE(window);
    // Both is shown and the box checked by hand, so the second setUp must undo both.
    window->bothButton()->show();
    QTest::mouseClick(window->doNotConfirmCheckButton(), Qt::LeftButton);
    window->setUp(delegate, "again.txt", [this](OverwriteConfirmResult result, bool doNotConfirm) {
        answers.push_back({result, doNotConfirm});
    });
    EXPECT_FALSE(window->bothButton()->isVisible());
    EXPECT_FALSE(window->doNotConfirmCheckButton()->isChecked());
    window->close();
    // Exactly one answer arrives, abort with the box off, since the second setUp unchecked it.
    EXPECT_EQ(answers, (std::vector<Answer>{{OverwriteConfirmResult::abort, false}}));
}

TEST_F(ConfirmOverwriteWindowTest, AGoneDelegateOrAWindowDeletedUnclosedStillAnswers)
{
    auto window = open();
    ASSERT_TRUE(window);
    // With the delegate released, closing still answers once and the window still deletes itself.
    delegate.reset();
    window->close();
    ASSERT_TRUE(pumpUntil([&] { return window.isNull(); }));
    EXPECT_EQ(answers.size(), 1u);

    answers.clear();
    delegate = std::make_shared<RecordingDelegate>();
    window = open();
    ASSERT_TRUE(window);
    // Deleting the window without closing it answers abort at once, with no event loop pumped in
    // between.
    delete window.data();
    EXPECT_EQ(answers, (std::vector<Answer>{{OverwriteConfirmResult::abort, false}}));
}

}  // namespace
