#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QTest>
#include <memory>

#include "accountwindow/AccountCellViewBase.h"
#include "accountwindow/AccountListsSupport.h"

using namespace accountlists;

namespace {

constexpr int HEIGHT = 42;

class TestCell : public AccountCellViewBase {
public:
    void clicked() override { ++clicks; }
    int clicks = 0;
};

QIcon someImage()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

class AccountCellViewBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cell = std::make_unique<TestCell>();
        cell->resize(300, HEIGHT);
        cell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cell.get()));
    }

    void addButtons(int count)
    {
        for (int n = 0; n < count; ++n)
            cell->addHoverButton(someImage(), [this, n] { handled.push_back(n); });
    }

    std::vector<int> buttonXs() const
    {
        std::vector<int> xs;
        for (QAbstractButton* button : cell->hoverButtons())
            xs.push_back(button->x());
        return xs;
    }

    bool allShown(bool shown) const
    {
        for (QAbstractButton* button : cell->hoverButtons())
            if (button->isVisible() != shown)
                return false;
        return true;
    }

    std::unique_ptr<TestCell> cell;
    std::vector<int> handled;
};

}  // namespace

TEST_F(AccountCellViewBaseTest, ButtonsSitAtTheRightEdgeInTheOrderAdded)
{
    addButtons(3);
    ASSERT_EQ(cell->hoverButtons().size(), 3u);
    for (QAbstractButton* button : cell->hoverButtons()) {
        EXPECT_EQ(button->size(), QSize(24, 24));
        EXPECT_EQ(button->y(), (HEIGHT - 24) / 2) << "centred";
        EXPECT_TRUE(button->isHidden()) << "hidden until the pointer enters";
    }
    struct Case {
        int width;
        std::vector<int> xs;
    };
    for (const Case& c : {Case{300, {220, 244, 268}}, Case{400, {320, 344, 368}}, Case{300, {220, 244, 268}}}) {
        SCOPED_TRACE(c.width);
        cell->resize(c.width, HEIGHT);
        EXPECT_EQ(buttonXs(), c.xs);
        EXPECT_EQ(cell->hoverButtons().back()->geometry().right() + 1, c.width - 8);
    }
    // Each button has its own identifier, kept in the infos in the same order.
    const auto& infos = cell->hoverButtonInfos();
    ASSERT_EQ(infos.size(), 3u);
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(infos[n].id, cell->hoverButtons()[n]->objectName());
        EXPECT_EQ(infos[n].size, QSizeF(24, 24));
    }
    EXPECT_NE(infos[0].id, infos[1].id);
}

TEST_F(AccountCellViewBaseTest, FrameCoversTheShownButtonsOnly)
{
    EXPECT_EQ(cell->hoverButtonsFrame(), QRectF(300, 0, 0, 0)) << "no buttons";
    addButtons(3);
    EXPECT_EQ(cell->hoverButtonsFrame(), QRectF(300, 0, 0, 0)) << "hidden";

    enter(cell.get());
    ASSERT_TRUE(allShown(true));
    // From the leftmost button to the right edge, from the bottom to the buttons' top.
    EXPECT_EQ(cell->hoverButtonsFrame(), QRectF(220, 0, 80, HEIGHT - (HEIGHT - 24) / 2));

    cell->resize(400, HEIGHT);
    EXPECT_EQ(cell->hoverButtonsFrame().left(), 320);

    leave(cell.get());
    EXPECT_EQ(cell->hoverButtonsFrame(), QRectF(400, 0, 0, 0));

    enter(cell.get());
    cell->removeHoverButtons();
    EXPECT_TRUE(cell->hoverButtons().empty());
    EXPECT_TRUE(cell->hoverButtonInfos().empty());
    EXPECT_TRUE(cell->findChildren<QAbstractButton*>().isEmpty());
    EXPECT_EQ(cell->hoverButtonsFrame(), QRectF(400, 0, 0, 0));
}

TEST_F(AccountCellViewBaseTest, ButtonsShowOnlyWhileThePointerIsInside)
{
    addButtons(2);
    enter(cell.get());
    EXPECT_TRUE(allShown(true));
    leave(cell.get());
    EXPECT_TRUE(allShown(false));

    // Added with the pointer already inside: hidden until it leaves and comes back.
    enter(cell.get());
    cell->removeHoverButtons();
    addButtons(2);
    EXPECT_TRUE(allShown(false));
    EXPECT_EQ(cell->hoverButtonsFrame().left(), 300);
    leave(cell.get());
    EXPECT_TRUE(allShown(false));
    enter(cell.get());
    EXPECT_TRUE(allShown(true));
    EXPECT_EQ(cell->hoverButtonsFrame().left(), 244);
}

TEST_F(AccountCellViewBaseTest, APressCallsClickedAndOnlyAReleaseInsideRunsTheHandler)
{
    addButtons(3);
    enter(cell.get());
    struct Case {
        const char* name;
        int button;
        bool releaseInside;
        std::vector<int> handled;
    };
    const Case cases[] = {
        {"released outside", 1, false, {}},
        {"released inside", 1, true, {1}},
        {"the last button", 2, true, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cell->clicks = 0;
        handled.clear();
        clickButton(cell->hoverButtons()[size_t(c.button)], c.releaseInside);
        EXPECT_EQ(cell->clicks, 1);
        EXPECT_EQ(handled, c.handled);
    }
}

TEST_F(AccountCellViewBaseTest, AHandlerMayRefillTheCellFromItsOwnClick)
{
    int runs = 0;
    std::function<void()> refill = [&] {
        ++runs;
        cell->removeHoverButtons();
        cell->addHoverButton(someImage(), refill);
    };
    cell->addHoverButton(someImage(), refill);
    enter(cell.get());
    QPointer<QAbstractButton> first = cell->hoverButtons().front();
    clickButton(first);
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(cell->hoverButtons().size(), 1u);
    EXPECT_NE(cell->hoverButtons().front(), first.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the old button goes once its click is over";

    leave(cell.get());
    enter(cell.get());
    clickButton(cell->hoverButtons().front());
    EXPECT_EQ(runs, 2);
}
