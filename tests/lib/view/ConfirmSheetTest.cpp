/*
 * Tests ViewUtil::showConfirmSheet against a shown WindowBase, with the interface language forced
 * to English so texts can be compared with the shared tables. The sheet is a window-modal
 * QMessageBox child that returns at once, so the answer comes later through the completion.
 * answer() opens a sheet, ends it in a given way, and pumps until the box is destroyed. It returns
 * what the completion got and fails if the completion ran more than once. The fixture restores the
 * language and waits for the closed window to be destroyed.
 */
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/ViewUtil.h"
#include "lib/view/WindowBase.h"
#include "support/TestSupport.h"

namespace {

// Expected texts come from the same shared tables the sheet uses, so these tests do not depend on
// the wording of any translation.
QString englishText(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(Language::en, id));
}

class ConfirmSheetTest : public ::testing::Test {
protected:
    // Waiting for exposure ensures the sheet opens over a real, mapped window.
    void SetUp() override
    {
        previousLanguage = SystemInfos::language();
        SystemInfos::setLanguage(Language::en);
        window->resize(400, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        SystemInfos::setLanguage(previousLanguage);
        window->close();
        // A QPointer turns null when its object is deleted, so this waits for the closed window to
        // be destroyed, not just hidden.
        EXPECT_TRUE(testsupport::pumpUntil([&] { return window.isNull(); }));
    }

    // Opens a sheet, ends it by `end` and answers what the completion got (none if it
    // was never called); fails when the completion runs more than once.
    std::optional<bool> answer(const std::function<void(QMessageBox&)>& end)
    {
        std::optional<bool> result;
        int calls = 0;
        ViewUtil::showConfirmSheet("Remove \"<b>report.txt</b>\"?", window, [&](bool ok) {
            ++calls;
            result = ok;
        });
        // The sheet is parented to the window, so findChild finds it; QPointer shows when it has
        // been deleted.
        QPointer<QMessageBox> box = window->findChild<QMessageBox*>();
        EXPECT_TRUE(box);
        if (!box)
            return std::nullopt;
        // Nothing may be set yet, because the sheet does not block while it waits for an answer.
        EXPECT_FALSE(result) << "nothing before the sheet ends";
        end(*box);
        // Waiting for the box's deletion gives the completion time to run before the result is
        // read.
        EXPECT_TRUE(testsupport::pumpUntil([&] { return box.isNull(); }));
        EXPECT_LE(calls, 1);
        return result;
    }

    Language previousLanguage = Language::system;
    QPointer<WindowBase> window = new WindowBase;
};

TEST_F(ConfirmSheetTest, SheetShowsTheLookedUpTextsWithOkFirst)
{
    // The key name coming back would mean the tables were not found, which would make every text
    // check meaningless.
    ASSERT_NE(englishText(StringID::confirmTitle), "confirmTitle") << "the text tables must be found";
    ViewUtil::showConfirmSheet("Remove \"<b>report.txt</b>\"?", window, [](bool) {});
    QMessageBox* box = window->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return box->isVisible(); }));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), englishText(StringID::confirmTitle));
    EXPECT_EQ(box->informativeText(), "Remove \"<b>report.txt</b>\"?");
    // Plain-text format keeps the markup in the message from being rendered.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    const QList<QAbstractButton*> buttons = box->buttons();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), englishText(StringID::okButtonTitle));
    EXPECT_EQ(buttons[1]->text(), englishText(StringID::cancelButtonTitle));
    // OK is the first button and the default, so Return accepts; Cancel is the escape button, so
    // Escape declines.
    EXPECT_EQ(box->defaultButton(), buttons[0]);
    EXPECT_EQ(box->escapeButton(), buttons[1]);
    box->close();
}

TEST_F(ConfirmSheetTest, ReturnAndOkGiveTrueEscapeAndCancelGiveFalse)
{
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> end;
        bool expected;
    };
    // Closing the sheet any way other than OK, including closing the box itself, gives false.
    const Case cases[] = {
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, true},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
        {"OK clicked", [](QMessageBox& box) { QTest::mouseClick(box.buttons()[0], Qt::LeftButton); }, true},
        {"Cancel clicked", [](QMessageBox& box) { QTest::mouseClick(box.buttons()[1], Qt::LeftButton); }, false},
        {"window closed", [](QMessageBox& box) { box.close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answer(c.end), std::optional<bool>(c.expected));
    }
}

}  // namespace
