#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

#include "account/AccountFormControls.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storagewindow/StorageItemRole.h"
#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"
#include "storagewindow/listview/StorageListModel.h"
#include "storagewindow/listview/StorageListOutlineView.h"
#include "storagewindow/listview/StorageListView.h"
#include "support/LocalFiles.h"
#include "tests/storagewindow/StorageWindowTestSupport.h"

namespace {

using namespace storagewindowtest;
namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

std::string text(StringID id) { return StringManager::shared().string(SystemInfos::effectiveLanguage(), id); }

// Clicks the pop-up button and, while its menu is open, runs `body` on it; the menu is
// closed afterwards unless the body chose an item. False when no menu came up.
bool withOpenMenu(QToolButton* button, const std::function<void(QMenu&)>& body)
{
    bool ran = false;
    QTimer::singleShot(0, button, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        ran = true;
        body(*menu);
        if (menu->isVisible())
            menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return ran;
}

void choose(QMenu& menu, QAction* item)
{
    ASSERT_TRUE(item);
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(item).center());
}

QAction* itemNamed(QMenu& menu, const char* name) { return menu.findChild<QAction*>(QString::fromLatin1(name)); }

// A window over a local folder shown in the real list view. The folder holds A (with A1,
// which holds "deep"), B and sixty files, each with its own age.
class StorageWindowTitlebarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder / "A" / "A1");
        fs::create_directories(folder / "B");
        testsupport::writeFile(folder / "A" / "A1" / "deep", StorageBytes{'d'});
        const auto now = fs::file_time_type::clock::now();
        for (int i = 0; i < 60; ++i) {
            const std::string name = "file " + std::to_string(100 + i);
            testsupport::writeFile(folder / name, StorageBytes(std::size_t(i + 1), 'x'));
            hoursAgo[name] = (i * 7) % 61 + 1;  // all different, unlike the name order
        }
        hoursAgo["A"] = 200;
        hoursAgo["B"] = 100;
        for (const auto& [name, hours] : hoursAgo)
            fs::last_write_time(folder / name, now - std::chrono::hours(hours));

        // Each folder listed once: a listing may make its children anew.
        root = chain.folder();
        a = child(root, "A");
        for (const auto& item : root->children().value_or(StorageItem::Children()))
            if (item->name() == "B")
                b = item;
        a1 = child(a, "A1");
        ASSERT_TRUE(a && a1 && b && child(a1, "deep"));
        controller = new RecordingController();
        window = makeAccountWindow(controller, app, account, root);
        ASSERT_TRUE(showActive(window));
        controller->calls.clear();
        ASSERT_TRUE(list());
        QTRY_COMPARE(list()->model()->rowCount(), 62);
    }

    void TearDown() override
    {
        testers.clear();
        if (window)
            window->close();
        EXPECT_TRUE(gone(window));
    }

    StorageWindowTitlebarAccessoryViewController& titlebar() { return *window->titlebarAccessory(); }
    StorageWindowState& state() { return *app->windowState(account); }

    // The shown list view, its model under a tester.
    StorageListView* list()
    {
        auto* view = dynamic_cast<StorageListView*>(controller->shownView());
        if (view && testers.find(view->model()) == testers.end())
            testers[view->model()] = std::make_unique<QAbstractItemModelTester>(
                view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return view;
    }

    Texts rows()
    {
        Texts names;
        StorageListModel& model = *list()->model();
        for (int row = 0; row < model.rowCount(); ++row)
            names.push_back(storageItemAt(model.index(row, 0))->name());
        return names;
    }

    testsupport::TempHome home;
    const fs::path folder = home.path() / "store";
    std::map<std::string, int> hoursAgo;
    testsupport::ItemChain chain{(fs::create_directories(folder), folder)};
    std::shared_ptr<StorageItem> root, a, a1, b;
    std::shared_ptr<Account> account = amazonAccount("alpha");
    std::shared_ptr<RecordingApplication> app = std::make_shared<RecordingApplication>();
    QPointer<StorageWindow> window;
    QPointer<RecordingController> controller;
    std::map<QAbstractItemModel*, std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(StorageWindowTitlebarTest, BackAndForwardReachTheControllerAndBackBringsTheListAsItWas)
{
    QTreeView& outline = *list()->outlineView();
    outline.expand(list()->model()->indexOf(a));
    QTRY_VERIFY(list()->model()->indexOf(a1).isValid());
    outline.expand(list()->model()->indexOf(a1));
    outline.doItemsLayout();
    outline.verticalScrollBar()->setValue(outline.verticalScrollBar()->maximum() / 2);
    const int scrolled = outline.verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    controller->openFolder(b);
    QTRY_COMPARE(list()->model()->rowCount(), 0);
    ASSERT_TRUE(titlebar().backButton->isEnabled());
    QTest::mouseClick(titlebar().backButton, Qt::LeftButton);
    EXPECT_EQ(controller->currentStorageItem(), root);
    QTRY_VERIFY(outline.isExpanded(list()->model()->indexOf(a)) && outline.isExpanded(list()->model()->indexOf(a1)));
    QTRY_COMPARE(outline.verticalScrollBar()->value(), scrolled);
    EXPECT_FALSE(outline.isExpanded(list()->model()->indexOf(b)));

    ASSERT_TRUE(titlebar().forwardButton->isEnabled());
    QTest::mouseClick(titlebar().forwardButton, Qt::LeftButton);
    EXPECT_EQ(controller->currentStorageItem(), b);
    EXPECT_FALSE(titlebar().forwardButton->isEnabled());

    QTest::mouseClick(titlebar().refreshButton, Qt::LeftButton);
    EXPECT_EQ(controller->calls, (Texts{"back", "forward", "refresh"}));
}

TEST_F(StorageWindowTitlebarTest, TheSegmentsSwitchTheViewAndTheSavedKind)
{
    QTest::mouseClick(titlebar().viewTypeSegmentedControl->segment(0), Qt::LeftButton);
    ASSERT_TRUE(controller->shownView());
    EXPECT_EQ(controller->shownView()->viewType(), StorageViewType::icon);
    EXPECT_EQ(state().type, StorageViewType::icon);
    EXPECT_EQ(titlebar().viewTypeSegmentedControl->selectedSegment(), 0);

    QTest::mouseClick(titlebar().viewTypeSegmentedControl->segment(1), Qt::LeftButton);
    ASSERT_TRUE(list());
    EXPECT_EQ(state().type, StorageViewType::list);
    EXPECT_EQ(titlebar().viewTypeSegmentedControl->selectedSegment(), 1);
    QTRY_COMPARE(list()->model()->rowCount(), 62);
}

TEST_F(StorageWindowTitlebarTest, TheSortMenuTicksTheOrderInForceAndAChoiceResortsTheRows)
{
    const Texts byName = rows();
    ASSERT_TRUE(withOpenMenu(titlebar().sortOrderButton, [](QMenu& menu) { choose(menu, itemNamed(menu, "size")); }));
    EXPECT_EQ(controller->currentSortOrder(), StorageViewSortOrder::size);
    EXPECT_EQ(state().sort, StorageViewSortOrder::size);

    struct Shown {
        std::string name, title;
        bool enabled, checked;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> shown;
    ASSERT_TRUE(withOpenMenu(titlebar().sortOrderButton, [&](QMenu& menu) {
        for (QAction* item : menu.actions())
            shown.push_back({item->objectName().toStdString(), item->text().toStdString(), item->isEnabled(),
                             item->isChecked()});
        choose(menu, itemNamed(menu, "date"));
    }));
    EXPECT_EQ(shown, (std::vector<Shown>{{"name", text(StringID::sortByName), true, false},
                                         {"date", text(StringID::sortByDate), true, false},
                                         {"type", text(StringID::sortByType), true, false},
                                         {"size", text(StringID::sortBySize), true, true},
                                         {"none", text(StringID::sortByNone), true, false}}));

    EXPECT_EQ(controller->currentSortOrder(), StorageViewSortOrder::date);
    EXPECT_EQ(state().sort, StorageViewSortOrder::date);
    Texts oldestFirst;
    for (const auto& [name, hours] : hoursAgo)
        oldestFirst.push_back(name);
    std::sort(oldestFirst.begin(), oldestFirst.end(),
              [&](const std::string& x, const std::string& y) { return hoursAgo[x] > hoursAgo[y]; });
    EXPECT_EQ(rows(), oldestFirst);
    EXPECT_NE(rows(), byName);
}

TEST_F(StorageWindowTitlebarTest, TheActionMenuListsTheCommandsOnceAfterItsFirstItemAndTheyStillWork)
{
    const Texts commands{text(StringID::downloadToDesktop), text(StringID::download), text(StringID::upload), "",
                         text(StringID::information), "", text(StringID::newFolder), text(StringID::rename),
                         text(StringID::copy), text(StringID::remove)};
    QAction* first = titlebar().actionButton->menu()->actions().value(0);
    ASSERT_TRUE(first);
    QPointer<QAction> earlier;
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        Texts listed;
        ASSERT_TRUE(withOpenMenu(titlebar().actionButton, [&](QMenu& menu) {
            const auto items = menu.actions();
            EXPECT_EQ(items.value(0), first);
            for (QAction* item : items.mid(1))
                listed.push_back(item->text().toStdString());
            if (opening == 0)
                earlier = items.value(1);
            else
                choose(menu, items.value(3));  // Upload: the shown folder takes uploads
        }));
        EXPECT_EQ(listed, commands);
        EXPECT_FALSE(first->isVisible());
    }
    EXPECT_TRUE(earlier.isNull()) << "the commands of the first opening are deleted";
    EXPECT_EQ(controller->calls, Texts{"upload"});
}

// The title bar alone, with a delegate that records what reaches it.
class RecordingDelegate final : public StorageWindowTitlebarAccessoryViewControllerDelegate {
public:
    StorageViewSortOrder sortOrder(Sender&) override { return order; }
    void goBack(Sender&) override { calls.push_back("back"); }
    void goForward(Sender&) override { calls.push_back("forward"); }
    void changeViewType(Sender&, StorageViewType type) override { calls.push_back("view " + std::string(storageViewTypeName(type))); }
    void changeSortOrder(Sender&, StorageViewSortOrder sort) override { calls.push_back("sort " + std::string(storageViewSortOrderName(sort))); }
    void refresh(Sender&) override { calls.push_back("refresh"); }
    void changeAccount(Sender&, int index) override { calls.push_back("account " + std::to_string(index)); }
    QMenu* actionMenu(Sender&) override { return nullptr; }

    StorageViewSortOrder order = StorageViewSortOrder::type;
    Texts calls;
};

TEST(StorageWindowTitlebarAloneTest, SortItemsWithoutOneOfTheFiveNamesAreLeftAlone)
{
    RecordingDelegate delegate;
    StorageWindowTitlebarAccessoryViewController titlebar;
    titlebar.setDelegate(&delegate);
    titlebar.show();
    titlebar.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&titlebar));
    QMenu& menu = *titlebar.sortOrderButton->menu();
    QAction* unnamed = menu.addAction(QStringLiteral("Custom"));
    unnamed->setCheckable(true);
    unnamed->setChecked(true);
    unnamed->setEnabled(false);
    // Chosen by the user, this one must not count as "name".
    QAction* otherCase = menu.addAction(QStringLiteral("By name"));
    otherCase->setObjectName(QStringLiteral("Name"));

    ASSERT_TRUE(withOpenMenu(titlebar.sortOrderButton, [&](QMenu& open) {
        EXPECT_EQ(itemNamed(open, "type")->isChecked(), true);
        choose(open, otherCase);
    }));
    ASSERT_TRUE(withOpenMenu(titlebar.sortOrderButton, [&](QMenu& open) { choose(open, itemNamed(open, "none")); }));
    EXPECT_EQ(unnamed->text(), "Custom");
    EXPECT_TRUE(unnamed->isChecked());
    EXPECT_FALSE(unnamed->isEnabled());
    EXPECT_EQ(otherCase->text(), "By name");
    EXPECT_EQ(delegate.calls, Texts{"sort none"});
}

}  // namespace
