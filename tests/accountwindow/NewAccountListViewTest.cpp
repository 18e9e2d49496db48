#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "account/AccountCreators.h"
#include "account/AccountTexts.h"
#include "accountwindow/AccountListsSupport.h"
#include "accountwindow/NewAccountListView.h"

using namespace accountlists;

namespace {

constexpr int WIDTH = 300;

class NewAccountListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(WIDTH, 200);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new NewAccountListView(&owner);
        layout->addWidget(list);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        tester = std::make_unique<QAbstractItemModelTester>(table()->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    TableViewBaseTableView* table() const { return list->tableView(); }
    QPoint centreOfRow(int row) const
    {
        return {WIDTH / 3, table()->rowViewportPosition(row) + table()->rowHeight(row) / 2};
    }
    const AccountCreator* creator(int row) const { return list->accountCreators()[size_t(row)].get(); }

    QWidget host;
    RecordingNewAccountOwner owner;
    NewAccountListView* list = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

}  // namespace

TEST_F(NewAccountListViewTest, OffersTheThreeKindsUnselected)
{
    const QString names[] = {accountText(StringID::zephraAccountName), accountText(StringID::amazonS3AccountName),
                             accountText(StringID::amazonS3CompatibleAccountName)};
    ASSERT_EQ(table()->numberOfRows(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table()->model()->index(row, 0).data().toString(), names[row]);
        EXPECT_EQ(QString::fromStdString(creator(row)->typeName()), names[row]);
        EXPECT_EQ(table()->rowHeight(row), 45);
        ASSERT_NE(list->cell(row), nullptr);
        EXPECT_EQ(list->cell(row)->creator().get(), creator(row));
        EXPECT_EQ(list->cell(row)->hoverButtons().size(), 1u);
    }
    EXPECT_NE(dynamic_cast<const ZephraAccountCreator*>(creator(0)), nullptr);
    EXPECT_NE(dynamic_cast<const AmazonS3AccountCreator*>(creator(1)), nullptr);
    EXPECT_NE(dynamic_cast<const AmazonS3CompatibleAccountCreator*>(creator(2)), nullptr);
    EXPECT_EQ(table()->selectedRow(), -1);
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(list->isCreatorSelected(creator(row)));
}

TEST_F(NewAccountListViewTest, AddButtonAndDoubleClickHandOverTheRowsOwnCreator)
{
    for (int row : {2, 0, 1}) {
        SCOPED_TRACE(row);
        table()->selectRowIndexes({row == 0 ? 2 : 0}, false);
        NewAccountListCellView* cell = list->cell(row);
        ASSERT_NE(cell, nullptr);
        enter(cell);

        owner.begun.clear();
        clickButton(cell->hoverButtons().front(), false);
        EXPECT_EQ(table()->selectedRow(), row) << "a press selects the row";
        EXPECT_TRUE(owner.begun.empty()) << "released outside";

        clickButton(cell->hoverButtons().front());
        EXPECT_EQ(owner.begun, std::vector<const AccountCreator*>{creator(row)});
        leave(cell);

        owner.begun.clear();
        table()->deselectAll();
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, centreOfRow(row));
        EXPECT_EQ(owner.begun, std::vector<const AccountCreator*>{creator(row)});
    }
    // A single click only selects.
    owner.begun.clear();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, centreOfRow(1));
    EXPECT_EQ(table()->selectedRow(), 1);
    EXPECT_TRUE(owner.begun.empty());
}

TEST_F(NewAccountListViewTest, SelectsOnlyItsOwnCreatorObjects)
{
    table()->selectRowIndexes({1}, false);
    const ZephraAccountCreator foreign;
    list->selectCreator(&foreign);
    list->selectCreator(nullptr);
    EXPECT_EQ(table()->selectedRow(), 1);
    EXPECT_FALSE(list->isCreatorSelected(&foreign));
    EXPECT_TRUE(list->isCreatorSelected(creator(1)));

    list->selectCreator(creator(0));
    EXPECT_EQ(table()->selectedRow(), 0);
    EXPECT_TRUE(list->isCreatorSelected(creator(0)));
    EXPECT_FALSE(list->isCreatorSelected(creator(1)));
}

TEST_F(NewAccountListViewTest, RowLayoutLeavesMarginsAroundImageAndName)
{
    struct Case {
        QSizeF bounds;
        QRectF image, name;
    };
    const Case cases[] = {
        {{300, 45}, {8, 6.5, 32, 32}, {44, 20, 248, 17}},
        {{400, 45}, {8, 6.5, 32, 32}, {44, 20, 348, 17}},
        {{300, 60}, {8, 14, 32, 32}, {44, 20, 248, 17}},
    };
    for (const Case& c : cases) {
        const auto layout = NewAccountListCellView::layout(c.bounds, QSizeF(32, 32), 17);
        EXPECT_EQ(layout.image, c.image);
        EXPECT_EQ(layout.name, c.name);
    }
    // From the bottom edge to Qt's top-down: the same distance from the other edge.
    EXPECT_EQ(AccountCellViewBase::mirroredVertically(QRectF(44, 20, 248, 17), 45), QRectF(44, 8, 248, 17));
}

TEST_F(NewAccountListViewTest, PaintsSelectionBackgroundImageAndName)
{
    table()->selectRowIndexes({1}, false);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        NewAccountListCellView* cell = list->cell(row);
        const QImage image = paintedAlone(cell);
        const QColor background = cell->palette().color(row == 1 ? QPalette::Highlight : QPalette::Base);
        EXPECT_EQ(image.pixelColor(2, 2).rgb(), background.rgb());
        EXPECT_EQ(inkIn(image, QRect(0, 0, 8, 45), background), 0) << "nothing left of the image";
        EXPECT_GT(inkIn(image, QRect(8, 7, 32, 32), background), 100) << "the kind's image";
        EXPECT_EQ(inkIn(image, QRect(40, 0, 8, 45), background), 0) << "the gap before the name";
        EXPECT_GT(inkIn(image, QRect(48, 0, 100, 45), background), 20) << "the name";
    }
}
