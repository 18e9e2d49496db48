#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "account/AccountTexts.h"
#include "accountwindow/AccountListView.h"
#include "accountwindow/AccountListsSupport.h"
#include "lib/BundleIdentifier.h"
#include "lib/Constants.h"
#include "lib/view/DrawContext.h"
#include "lib/SystemInfos.h"

using namespace accountlists;

namespace {

constexpr int WIDTH = 300;
constexpr int ROW = 42;
constexpr int BELOW_LAST_ROW = -1;

class AccountListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemInfos::setLanguage(Language::en);
        for (const char* name : {"A", "B", "C", "D"})
            owner.list.push_back(makeAccount(name));
        stored = owner.list;
        host.resize(WIDTH, 6 * ROW);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new AccountListView(&owner);
        layout->addWidget(list);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        tester = std::make_unique<QAbstractItemModelTester>(table()->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    void TearDown() override { SystemInfos::setLanguage(Language::system); }

    void restoreOrder()
    {
        owner.list = stored;
        owner.calls.clear();
        table()->reloadData();
        QApplication::processEvents();
    }

    TableViewBaseTableView* table() const { return list->tableView(); }
    QWidget* viewport() const { return table()->viewport(); }
    QPoint at(int row) const
    {
        if (row == BELOW_LAST_ROW)
            return {WIDTH / 3, table()->rowViewportPosition(table()->numberOfRows() - 1) + ROW + ROW / 2};
        return {WIDTH / 3, table()->rowViewportPosition(row) + ROW / 2};
    }

    // The names of the rows as the table shows them; every cell in sight agrees.
    std::string shownNames() const
    {
        std::string names;
        for (int row = 0; row < table()->numberOfRows(); ++row) {
            const std::string name = table()->model()->index(row, 0).data().toString().toStdString();
            if (const AccountListCellView* cell = list->cell(row)) {
                EXPECT_EQ(cell->account()->displayName(), name) << row;
            }
            names += name;
        }
        return names;
    }

    QWidget host;
    RecordingAccountListOwner owner;
    std::vector<std::shared_ptr<Account>> stored;
    AccountListView* list = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

}  // namespace

TEST_F(AccountListViewTest, ShowsTheOwnersAccountsInItsOrder)
{
    EXPECT_EQ(shownNames(), "ABCD");
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(table()->rowHeight(row), 42);
        EXPECT_EQ(list->cell(row)->hoverButtons().size(), 3u);
        EXPECT_EQ(list->cell(row)->tableView(), list);
    }
    EXPECT_EQ(list->DND_INTERNAL_TYPE, QString(applicationBundleIdentifier) + "-account_dnd_internal-clipboardtype");

    // Accounts from outside are found by id: a copy of C selects C's row.
    const auto copyOfC = makeAccount("C");
    list->selectAccount(*copyOfC);
    EXPECT_EQ(table()->selectedRow(), 2);
    EXPECT_TRUE(list->isAccountSelected(*copyOfC));
    EXPECT_FALSE(list->isAccountSelected(*stored[0]));
    list->selectAccount(*makeAccount("unknown"));
    EXPECT_EQ(table()->selectedRow(), 2);

    AccountListView orphan(nullptr);
    EXPECT_EQ(orphan.numberOfRows(), 0);
    EXPECT_EQ(orphan.tableView()->numberOfRows(), 0);
}

TEST_F(AccountListViewTest, DraggedRowFollowsThePointerAndTheDropHandsOverTheOrder)
{
    enum Kind { enterAt, moveTo, leaveList, dropAt };
    struct Step {
        Kind kind;
        int row;  // BELOW_LAST_ROW for no row
        const char* shown;
    };
    struct Case {
        const char* name;
        std::optional<int> dragged;  // none: the drag began elsewhere
        QStringList ids;
        std::vector<Step> steps;
        std::vector<std::string> calls;
        const char* after;
    };
    const Case cases[] = {
        {"A over the third row, back and dropped there", 0, {"ID-A"},
         {{enterAt, 0, "ABCD"}, {moveTo, 2, "BCAD"}, {moveTo, 0, "ABCD"}, {moveTo, 2, "BCAD"}, {dropAt, 2, "BCAD"}},
         {"reorder BCAD"}, "BCAD"},
        {"D over the second row, then out of the list", 3, {"ID-D"},
         {{enterAt, 3, "ABCD"}, {moveTo, 1, "ADBC"}, {leaveList, 0, "ABCD"}}, {}, "ABCD"},
        {"out of the list and back in", 1, {"ID-B"},
         {{enterAt, 1, "ABCD"}, {moveTo, 3, "ACDB"}, {leaveList, 0, "ABCD"}, {enterAt, 3, "ACDB"}, {dropAt, 3, "ACDB"}},
         {"reorder ACDB"}, "ACDB"},
        {"below the last row", 0, {"ID-A"},
         {{enterAt, 0, "ABCD"}, {moveTo, 2, "BCAD"}, {moveTo, BELOW_LAST_ROW, "ABCD"}, {dropAt, BELOW_LAST_ROW, "ABCD"}},
         {}, "ABCD"},
        {"two ids in the drag", 0, {"ID-A", "ID-B"},
         {{enterAt, 0, "ABCD"}, {moveTo, 2, "ABCD"}, {dropAt, 2, "ABCD"}}, {}, "ABCD"},
        {"a drag that began elsewhere", std::nullopt, {"ID-A"},
         {{enterAt, 0, "ABCD"}, {moveTo, 2, "ABCD"}, {dropAt, 2, "ABCD"}}, {}, "ABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restoreOrder();
        std::unique_ptr<QMimeData> data(makeMimeData({{list->DND_INTERNAL_TYPE, c.ids}}));
        if (c.dragged) {
            table()->selectRowIndexes({*c.dragged}, false);
            list->draggingWillBegin({*c.dragged});
        }
        const auto actions = Qt::MoveAction | Qt::CopyAction;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.shown);
            const QPoint point = at(step.row);
            const bool onARow = step.row != BELOW_LAST_ROW;
            const bool takes = c.dragged && c.ids.size() == 1 && onARow;
            switch (step.kind) {
            case enterAt: {
                QDragEnterEvent event(point, actions, data.get(), Qt::LeftButton, {});
                QApplication::sendEvent(viewport(), &event);
                EXPECT_EQ(event.dropAction(), takes ? Qt::MoveAction : Qt::IgnoreAction);
                break;
            }
            case moveTo: {
                QDragMoveEvent event(point, actions, data.get(), Qt::LeftButton, {});
                QApplication::sendEvent(viewport(), &event);
                EXPECT_EQ(event.isAccepted(), takes);
                break;
            }
            case leaveList: {
                QDragLeaveEvent event;
                QApplication::sendEvent(viewport(), &event);
                break;
            }
            case dropAt: {
                QDropEvent event(point, actions, data.get(), Qt::LeftButton, {});
                QApplication::sendEvent(viewport(), &event);
                EXPECT_EQ(event.isAccepted(), takes);
                break;
            }
            }
            EXPECT_EQ(shownNames(), step.shown);
        }
        EXPECT_EQ(owner.calls, c.calls);
        if (c.dragged)
            list->draggingSessionEnded(*data, Qt::MoveAction);
        EXPECT_EQ(shownNames(), c.after) << "the owner's order after the drag";
    }
}

TEST_F(AccountListViewTest, DragDataCarriesTheDraggedAccountsIds)
{
    std::unique_ptr<QMimeData> data(table()->writeRows({2}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(propertyList(*data, list->DND_INTERNAL_TYPE), QStringList{"ID-C"});
    EXPECT_EQ(table()->registeredDraggedTypes(), QStringList{list->DND_INTERNAL_TYPE});
}

TEST_F(AccountListViewTest, CtrlDeleteAsksBeforeRemovingTheSelectedAccount)
{
    table()->setFocus();
    struct Case {
        const char* name;
        int selected;
        Qt::KeyboardModifiers modifiers;
        bool confirms;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"nothing selected", -1, Qt::ControlModifier, true, {}},
        {"confirmed", 1, Qt::ControlModifier, true, {"confirm B", "remove B"}},
        {"declined", 1, Qt::ControlModifier, false, {"confirm B"}},
        {"Delete alone", 1, Qt::NoModifier, true, {}},
        {"Ctrl+Shift+Delete", 1, Qt::ControlModifier | Qt::ShiftModifier, true, {}},
        {"Ctrl+Alt+Delete", 1, Qt::ControlModifier | Qt::AltModifier, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.calls.clear();
        owner.confirmAnswer = c.confirms;
        if (c.selected < 0)
            table()->deselectAll();
        else
            table()->selectRowIndexes({c.selected}, false);
        QTest::keyClick(table(), Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(owner.calls, c.calls);
    }
}

TEST_F(AccountListViewTest, DoubleClickAndTheRowsButtonsActOnTheirOwnRow)
{
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, at(2));
    EXPECT_EQ(owner.calls, std::vector<std::string>{"open C"});

    struct Case {
        const char* name;
        size_t button;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"remove", 0, {"confirm D", "remove D"}},
        {"edit", 1, {"edit D"}},
        {"open, as a double click", 2, {"open D"}},
    };
    AccountListCellView* cell = list->cell(3);
    const auto buttons = cell->hoverButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_LT(buttons[0]->x(), buttons[1]->x());
    EXPECT_LT(buttons[1]->x(), buttons[2]->x());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table()->selectRowIndexes({0}, false);
        owner.calls.clear();
        enter(cell);
        const auto* selectedAtRelease = &owner.calls;
        QTest::mousePress(buttons[c.button], Qt::LeftButton, {}, buttons[c.button]->rect().center());
        EXPECT_EQ(table()->selectedRow(), 3) << "selected before the button acts";
        EXPECT_TRUE(selectedAtRelease->empty());
        QTest::mouseRelease(buttons[c.button], Qt::LeftButton, {}, buttons[c.button]->rect().center());
        EXPECT_EQ(owner.calls, c.calls);
        leave(cell);
    }
}

TEST_F(AccountListViewTest, PaintsSelectionAndTheConnectingTextOnly)
{
    owner.states = {{"ID-A", AccountState::disconnected},
                    {"ID-B", AccountState::connecting},
                    {"ID-C", AccountState::connected}};
    table()->selectRowIndexes({2}, false);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        AccountListCellView* cell = list->cell(row);
        const QColor background = cell->palette().color(row == 2 ? QPalette::Highlight : QPalette::Base);
        const QImage image = paintedAlone(cell);
        EXPECT_EQ(image.pixelColor(2, 2).rgb(), background.rgb());
        EXPECT_GT(inkIn(image, QRect(8, 5, 32, 32), background), 100) << "the kind's image";
        EXPECT_GT(inkIn(image, QRect(48, 0, 100, ROW / 2), background), 20) << "the kind's name";
        EXPECT_GT(inkIn(image, QRect(48, ROW / 2, 20, ROW / 2), background), 5) << "the display name";
        // The upper line's right half holds only the connecting text.
        const int stateInk = inkIn(image, QRect(cell->width() / 2, 0, cell->width() / 2 - 16, ROW / 2), background);
        EXPECT_EQ(stateInk > 20, row == 1);
    }
}

TEST_F(AccountListViewTest, ShownButtonsPushTheTextsLeftOfThem)
{
    owner.list = {makeAccount(std::string(80, 'W')), makeAccount("E")};
    owner.states = {{"ID-" + std::string(80, 'W'), AccountState::connecting}};
    table()->reloadData();
    QApplication::processEvents();
    AccountListCellView* longName = list->cell(0);
    AccountListCellView* shortName = list->cell(1);
    const QColor background = longName->palette().color(QPalette::Base);
    const int width = longName->width();
    const QRect buttonsArea(width - 80, 0, 80, ROW);
    const int m = width - 80;
    // Wherever the pointer was left, it is outside now.
    leave(longName);
    leave(shortName);

    // Hidden buttons: the texts run on to 16 points before the right edge.
    EXPECT_GT(inkIn(paintedAlone(longName), QRect(m, 0, 80 - 16, ROW / 2), background), 20) << "connecting text";
    EXPECT_GT(inkIn(paintedAlone(longName), QRect(m, ROW / 2, 80 - 16, ROW / 2), background), 20) << "display name";
    EXPECT_EQ(inkIn(shortName->grab().toImage(), buttonsArea, background), 0) << "no buttons drawn";

    enter(longName);
    enter(shortName);
    const QImage pushed = paintedAlone(longName);
    EXPECT_EQ(inkIn(pushed, buttonsArea, background), 0) << "both texts end at the remove button";
    EXPECT_GT(inkIn(pushed, QRect(m - 30, 0, 30, ROW / 2), background), 20) << "connecting text";
    EXPECT_GT(inkIn(pushed, QRect(m - 30, ROW / 2, 30, ROW / 2), background), 20) << "display name";
    EXPECT_GT(inkIn(shortName->grab().toImage(), QRect(width - 80, 9, 72, 24), background), 100) << "the buttons";

    // The same arithmetic, y from the bottom edge, for a 300-wide row with 32-point images.
    struct Case {
        const char* name;
        double buttonsLeft;
        QSizeF state;
        QRectF stateText, kindName, displayName;
    };
    const Case cases[] = {
        {"idle", 300, {2, 14}, {282, 20, 2, 14}, {44, 20, 238, 17}, {44, 3, 240, 14}},
        {"connecting", 300, {70, 14}, {214, 20, 70, 14}, {44, 20, 170, 17}, {44, 3, 240, 14}},
        {"connecting, buttons shown", 220, {70, 14}, {150, 20, 70, 14}, {44, 20, 170, 17}, {44, 3, 176, 14}},
        {"idle, buttons shown", 220, {2, 14}, {218, 20, 2, 14}, {44, 20, 238, 17}, {44, 3, 176, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = AccountListCellView::layout({300, 42}, {32, 32}, c.buttonsLeft, c.state, 17, 14);
        EXPECT_EQ(layout.image, QRectF(8, 5, 32, 32));
        EXPECT_EQ(layout.stateText, c.stateText);
        EXPECT_EQ(layout.kindName, c.kindName);
        EXPECT_EQ(layout.displayName, c.displayName);
    }
}

TEST_F(AccountListViewTest, TheConnectingTextFitsItsBoxWhole)
{
    const DrawContext normal(TEXT_COLOR);
    const QFontMetricsF metrics(normal.attributes().font);
    for (Language language : {Language::en, Language::ja}) {
        SCOPED_TRACE(name(language));
        SystemInfos::setLanguage(language);
        const QString connecting = accountText(StringID::accountStateConnecting);
        const QString stateText = connecting + " ";
        // The box as the row measures it: the text with its space, 2 points more.
        const QRectF box(0, 0, std::ceil(metrics.horizontalAdvance(stateText) + 2), 20);
        const auto placed = normal.place(AccountListCellView::drawnStateText(stateText), box, DrawContext::Alignment::left);
        EXPECT_EQ(placed.text.toStdString(), connecting.toStdString());
    }
}

TEST_F(AccountListViewTest, ARowDraggedOutAndLetGoLeavesTheOrder)
{
    table()->selectRowIndexes({1}, false);
    QSignalSpy reloads(table()->model(), &QAbstractItemModel::modelReset);
    const QPoint from = at(1);
    const QPoint to = from + QPoint(0, 2 * QApplication::startDragDistance() + 10);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport(), from + QPoint(0, QApplication::startDragDistance() + 5));
    QTest::mouseMove(viewport(), to);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(reloads.count(), 1) << "the end of the drag shows the owner's order again";
    EXPECT_EQ(shownNames(), "ABCD");
    owner.list = {stored[3], stored[2], stored[1], stored[0]};
    EXPECT_EQ(list->rows(), owner.list) << "no drag state is left behind";
}

TEST_F(AccountListViewTest, TextsStayReadableUnderADarkPalette)
{
    struct Case {
        const char* name;
        QColor base, text;
        bool lightText;
    };
    const Case cases[] = {
        {"light", Qt::white, Qt::black, false},
        {"dark", QColor(30, 30, 30), QColor(230, 230, 230), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Base, c.base);
        palette.setColor(QPalette::Text, c.text);
        host.setPalette(palette);
        const QImage image = paintedAlone(list->cell(0));
        int lightest = 0, darkest = 255;
        for (int y = 0; y < ROW; ++y)
            for (int x = 48; x < 120; ++x) {
                lightest = std::max(lightest, image.pixelColor(x, y).lightness());
                darkest = std::min(darkest, image.pixelColor(x, y).lightness());
            }
        if (c.lightText)
            EXPECT_GT(lightest, 180);
        else
            EXPECT_LT(darkest, 80);
    }
}
