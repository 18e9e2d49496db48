#include <QApplication>
#include <QDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "application/MainMenu.h"
#include "application/ApplicationTestSupport.h"
#include "application/Popover.h"
#include "application/StatusItem.h"
#include "lib/StandardUserDefaults.h"
#include "support/TestSupport.h"

namespace {

using apptest::FakeStatusItem;

// Whether the icon, drawn at 22x22, has an opaque white pixel.
bool hasWhitePixel(const QIcon& icon)
{
    const QImage image = icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && c.red() > 240 && c.green() > 240 && c.blue() > 240)
                return true;
        }
    return false;
}

// Runs the queued work posted so far (a click's toggle) and everything before it.
void settle()
{
    bool reached = false;
    QMetaObject::invokeMethod(qApp, [&] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return reached; }));
}

class PopoverTest : public testsupport::TempHomeTest {
protected:
    PopoverTest() { makePopover(); }
    void makePopover()
    {
        popover.reset();
        auto item = std::make_unique<FakeStatusItem>();
        statusItem = item.get();
        popover = std::make_unique<Popover>(std::move(item));
        auto* content = new QWidget;
        content->setMinimumSize(200, 150);
        popover->setContentWidget(content);
        other.resize(100, 100);
    }
    ~PopoverTest() override
    {
        delete sheet;
    }

    void showActive()
    {
        popover->show(true);
        ASSERT_TRUE(QTest::qWaitForWindowActive(popover->window()));
    }
    void openSheet()
    {
        sheet = new QDialog(popover->window());
        sheet->setWindowModality(Qt::WindowModal);
        sheet->show();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return popover->isSheetActive(); }));
    }
    void activateOther()
    {
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        settle();
    }

    FakeStatusItem* statusItem = nullptr;
    std::unique_ptr<Popover> popover;
    QWidget other;
    QPointer<QDialog> sheet;
};

TEST_F(PopoverTest, ClicksKeyChangesAndSheetsDecideWhetherItIsShownAndHighlighted)
{
    enum class Action { click, deactivate, sheetWhileClosed };
    struct Case {
        const char* name;
        bool shown, sheet;
        int lock;
        bool enabled;
        Action action;
        bool expectShown, expectHighlight;
    };
    const std::vector<Case> cases = {
        {"closed + click shows it", false, false, 0, true, Action::click, true, true},
        {"shown + click closes it", true, false, 0, true, Action::click, false, false},
        {"sheet + click stays", true, true, 0, true, Action::click, true, true},
        {"lock 1 + click closes", true, false, 1, true, Action::click, false, true},
        {"deactivate, lock 0 closes, unhighlighted", true, false, 0, true, Action::deactivate, false, false},
        {"deactivate, lock 1 stays highlighted", true, false, 1, true, Action::deactivate, true, true},
        {"deactivate with a sheet stays highlighted", true, true, 0, true, Action::deactivate, true, true},
        {"sheet while closed shows it", false, false, 0, true, Action::sheetWhileClosed, true, true},
        {"disabled: a click is ignored", false, false, 0, false, Action::click, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delete sheet;
        makePopover();
        activateOther();
        ASSERT_FALSE(popover->isShown());

        if (c.shown)
            showActive();
        if (c.sheet)
            openSheet();
        for (int i = 0; i < c.lock; ++i)
            popover->lock();
        popover->setEnabled(c.enabled);

        switch (c.action) {
        case Action::click:
            statusItem->click();
            settle();
            if (popover->isShown() && !c.sheet) {
                ASSERT_TRUE(QTest::qWaitForWindowActive(popover->window()));
            }
            break;
        case Action::deactivate:
            activateOther();
            break;
        case Action::sheetWhileClosed:
            openSheet();
            EXPECT_NE(QApplication::activeWindow(), &other);
            break;
        }
        settle();
        EXPECT_EQ(popover->isShown(), c.expectShown);
        EXPECT_EQ(popover->isHighlighted(), c.expectHighlight);
    }
}

TEST_F(PopoverTest, SheetEndingAloneLeavesTheHighlightToTheNextKeyChange)
{
    showActive();
    openSheet();
    activateOther();
    ASSERT_TRUE(popover->isShown());
    ASSERT_TRUE(popover->isHighlighted());
    QEvent unblocked(QEvent::WindowUnblocked);
    QApplication::sendEvent(popover->window(), &unblocked);
    EXPECT_FALSE(popover->isSheetActive());
    EXPECT_TRUE(popover->isHighlighted());
    // The next key change applies the rule: no sheet, no hold, not active.
    QEvent deactivated(QEvent::WindowDeactivate);
    QApplication::sendEvent(popover->window(), &deactivated);
    EXPECT_FALSE(popover->isShown());
    EXPECT_FALSE(popover->isHighlighted());
}

TEST_F(PopoverTest, UnmatchedUnlockKeepsTheCountAtZero)
{
    popover->unlock();
    EXPECT_EQ(popover->lockCount(), 0);
    popover->lock();
    EXPECT_EQ(popover->lockCount(), 1);
    showActive();
    activateOther();
    EXPECT_TRUE(popover->isShown());
}

TEST_F(PopoverTest, ShownBelowTheStatusItemInsideTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect item;
    };
    for (const auto& c : {Case {"middle of the top edge", QRect(600, 0, 22, 22)},
                          Case {"right corner", QRect(screen.right() - 10, 0, 22, 22)},
                          Case {"bottom edge", QRect(300, screen.bottom() - 21, 22, 22)}}) {
        SCOPED_TRACE(c.name);
        statusItem->place = c.item;
        popover->show(false);
        const QRect frame = popover->window()->geometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
        EXPECT_FALSE(frame.intersects(c.item));
        popover->close();
    }
}

TEST_F(PopoverTest, WidenedForAMomentWhileShownFitsAndStaysInsideTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    statusItem->place = QRect(screen.right() - 10, 0, 22, 22);
    auto* content = new QWidget;
    content->setMinimumSize(200, 120);
    popover->setContentWidget(content);
    popover->show(false);
    QWidget* window = popover->window();
    const int width = window->width();
    // As a mode switch does: every control of the bar shown at once, then some hidden.
    content->setMinimumWidth(width + 400);
    window->layout()->activate();
    ASSERT_GT(window->width(), width);
    content->setMinimumWidth(200);
    QTRY_COMPARE(window->width(), width);
    EXPECT_TRUE(screen.contains(window->geometry()));
}

TEST(PopoverGlyphTest, WhiteGlyphUnlessNeitherHighlightedNorDark)
{
    for (const bool highlight : {false, true})
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(highlight ? "highlighted" : "plain") + (dark ? ", dark" : ", light"));
            const QIcon icon = Popover::glyph(highlight, dark);
            ASSERT_FALSE(icon.isNull());
            EXPECT_EQ(hasWhitePixel(icon), highlight || dark);
        }
}

TEST(PopoverGlyphTest, StatusItemShowsTheDesktopsGlyph)
{
    for (const bool dark : {false, true}) {
        testsupport::TempHome home;
        if (dark)
            standardUserDefaults().set("AppleInterfaceStyle", "Dark");
        auto item = std::make_unique<FakeStatusItem>();
        auto* fake = item.get();
        Popover popover(std::move(item));
        EXPECT_EQ(hasWhitePixel(fake->icon), dark);
    }
}

TEST(PopoverPaletteTest, LightUnderADarkPalette)
{
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(QPalette(QColor(0x30, 0x30, 0x30), QColor(0x20, 0x20, 0x20)));
    {
        Popover popover(std::make_unique<FakeStatusItem>());
        auto* content = new QWidget;
        content->setMinimumSize(120, 80);
        popover.setContentWidget(content);
        popover.show(false);
        const QImage image = popover.window()->grab().toImage();
        EXPECT_GT(image.pixelColor(image.width() / 2, image.height() / 2).lightness(), 200);
    }
    QApplication::setPalette(saved);
}

TEST(PopoverWithoutTrayTest, OrdinaryWindowShownAtOnceThatOnlyHidesOnClose)
{
    auto* content = new QWidget;
    content->setMinimumSize(200, 150);
    Popover popover(nullptr, content);
    ASSERT_TRUE(popover.isShown());
    EXPECT_GE(popover.window()->width(), 200);
    EXPECT_FALSE(popover.window()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE((popover.window()->windowFlags() & Qt::WindowType_Mask) == Qt::Tool);
    popover.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(popover.window()));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(popover.isShown());

    popover.window()->close();
    EXPECT_FALSE(popover.isShown());
    popover.show(true);
    EXPECT_TRUE(popover.isShown());
}

TEST(PopoverMainMenuTest, ApplicationMenuOnTheStatusItemOrTheWholeBarOnTheWindow)
{
    {
        MainMenu mainMenu({});
        auto item = std::make_unique<FakeStatusItem>();
        FakeStatusItem* statusItem = item.get();
        Popover popover(std::move(item), new QWidget);
        popover.setMainMenu(mainMenu.menuBar(), mainMenu.applicationMenu());
        ASSERT_NE(mainMenu.applicationMenu(), nullptr);
        EXPECT_EQ(statusItem->contextMenu, mainMenu.applicationMenu());
        EXPECT_EQ(statusItem->contextMenu->objectName(), QStringLiteral("quillmere-submenu"));
        EXPECT_EQ(mainMenu.menuBar()->parent(), nullptr);
        EXPECT_EQ(popover.window()->layout()->menuBar(), nullptr);
    }
    QPointer<QMenuBar> bar;
    {
        MainMenu mainMenu({});
        Popover popover(nullptr, new QWidget);
        popover.setMainMenu(mainMenu.menuBar(), mainMenu.applicationMenu());
        bar = mainMenu.menuBar();
        EXPECT_EQ(popover.window()->layout()->menuBar(), bar.data());
        EXPECT_EQ(bar->window(), popover.window());
        QTRY_VERIFY(bar->isVisible());
    }
    // Gone with the window that took it, whichever of the two went first.
    EXPECT_TRUE(bar.isNull());
}

}  // namespace
