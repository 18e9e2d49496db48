#include <QComboBox>
#include <QPushButton>
#include <QMenu>
#include <array>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"
#include "tests/storagewindow/StorageCommandTestSupport.h"
#include "tests/storagewindow/StorageWindowTestSupport.h"

namespace {

using namespace storagewindowtest;
using Items = StorageViewAccessor::Items;

std::string text(StringID id)
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), id);
}

FolderOption bucketOption(const std::string& menuTitle)
{
    FolderOption option;
    option.displayName = "Bucket";
    option.menuTitle = menuTitle;
    return option;
}

// Two storages: "alpha" with folders and files, "s3" with buckets.
ItemTree makeTree()
{
    ItemTree tree;
    tree.add({.name = "alpha", .folder = true, .upload = true, .createFolder = true});
    tree.add({.name = "docs", .folder = true, .upload = true, .createFolder = true, .deletable = true, .renamable = true},
             "alpha");
    tree.add({.name = "a.txt", .deletable = true, .renamable = true}, "docs");
    tree.add({.name = "b.txt", .deletable = true, .renamable = true}, "docs");
    tree.add({.name = "up.txt", .deletable = true, .state = StorageItemState::uploading}, "docs");
    // A folder that takes nothing, though it describes a create-folder dialog.
    tree.add({.name = "locked", .folder = true, .option = bucketOption("Locked Menu")}, "alpha");
    tree.add({.name = "pics", .folder = true, .upload = true, .createFolder = true, .deletable = true, .renamable = true},
             "locked");
    tree.add({.name = "s3", .folder = true, .createFolder = true, .option = bucketOption("Create Bucket")});
    for (const char* bucket : {"b1", "b2", "b3", "b4", "b5"})
        tree.add({.name = bucket, .folder = true, .upload = true, .createFolder = true, .deletable = true}, "s3");
    tree.add({.name = "keep", .folder = true, .upload = true, .createFolder = true}, "s3");
    return tree;
}

// The menu's items in their order, without the separators.
constexpr std::array<StringID, 8> MENU_TITLES{StringID::downloadToDesktop, StringID::download, StringID::upload,
                                              StringID::information,       StringID::newFolder, StringID::rename,
                                              StringID::copy,              StringID::remove};

struct SelectionCase {
    const char* name;
    const char* shown;
    std::vector<std::string> viewAnswer;  // the view's selectedItems
    std::optional<std::vector<std::string>> selectedItems;
    const char* selectedItem;  // "" for none
    const char* targetFolder;
    const char* renameTarget;
    std::vector<std::string> removeTargets;
    std::array<bool, 8> enabled;  // in menu order
    const char* newFolderTitle;   // nullptr: the newFolder text
};

class StorageWindowCommandsTest : public FakeViewsTest {};

TEST_F(StorageWindowCommandsTest, SelectionRulesAndMenuFollowTheSelection)
{
    const ItemTree tree = makeTree();
    const SelectionCase cases[] = {
        {"nothing selected at the root", "alpha", {"alpha"}, std::nullopt, "", "alpha", "", {},
         {false, false, true, false, true, false, false, false}, nullptr},
        {"nothing selected in a subfolder", "docs", {"docs"}, std::nullopt, "", "docs", "", {},
         {false, false, true, false, true, false, false, false}, nullptr},
        {"nothing selected in a folder that takes nothing", "locked", {"locked"}, std::nullopt, "", "locked", "", {},
         {false, false, false, false, false, false, false, false}, nullptr},
        {"two files, in the view's order", "docs", {"b.txt", "a.txt"}, std::vector<std::string>{"b.txt", "a.txt"}, "",
         "", "", {"b.txt", "a.txt"}, {true, true, false, false, false, false, false, true}, nullptr},
        {"one file", "docs", {"a.txt"}, std::vector<std::string>{"a.txt"}, "a.txt", "", "a.txt", {"a.txt"},
         {true, true, false, true, false, true, false, true}, nullptr},
        {"one folder inside a folder that takes nothing", "locked", {"pics"}, std::vector<std::string>{"pics"}, "pics",
         "pics", "pics", {"pics"}, {true, true, true, true, true, true, false, true}, nullptr},
        {"one uploading file", "docs", {"up.txt"}, std::nullopt, "up.txt", "", "", {"up.txt"},
         {false, false, false, true, false, false, false, true}, nullptr},
        {"five deletable buckets and one undeletable", "s3", {"b1", "b2", "b3", "keep", "b4", "b5"},
         std::vector<std::string>{"b1", "b2", "b3", "keep", "b4", "b5"}, "", "", "", {},
         {true, true, false, false, false, false, false, false}, nullptr},
        {"the S3 root with its folder option", "s3", {"s3"}, std::nullopt, "", "s3", "", {},
         {false, false, false, false, true, false, false, false}, "Create Bucket"},
    };

    RecordingCommands controller;
    controller.setViewType(StorageViewType::list);
    FakeStorageView* view = lastView(StorageViewType::list);
    ASSERT_TRUE(view);
    ASSERT_EQ(controller.shownView(), view);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setCurrentStorageItem(tree[c.shown]);
        view->selected = tree.list(c.viewAnswer);

        const auto selected = controller.selectedItems();
        ASSERT_EQ(selected.has_value(), c.selectedItems.has_value());
        if (selected) {
            EXPECT_EQ(*selected, tree.list(*c.selectedItems));
        }
        const auto nameOf = [](const std::shared_ptr<StorageItem>& item) { return item ? item->name() : ""; };
        EXPECT_EQ(nameOf(controller.selectedItem()), c.selectedItem);
        EXPECT_EQ(nameOf(controller.targetFolder()), c.targetFolder);
        EXPECT_EQ(nameOf(controller.renameTarget()), c.renameTarget);
        EXPECT_EQ(controller.removeTargets(), tree.list(c.removeTargets));

        std::unique_ptr<QMenu> menu(controller.contextMenu());
        ASSERT_TRUE(menu);
        const auto actions = menu->actions();
        ASSERT_EQ(actions.size(), 10);
        EXPECT_TRUE(actions[3]->isSeparator());
        EXPECT_TRUE(actions[5]->isSeparator());
        std::vector<QAction*> items;
        std::copy_if(actions.begin(), actions.end(), std::back_inserter(items), [](QAction* a) { return !a->isSeparator(); });
        ASSERT_EQ(items.size(), MENU_TITLES.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(text(MENU_TITLES[i]));
            const std::string title = i == 4 && c.newFolderTitle ? c.newFolderTitle : text(MENU_TITLES[i]);
            EXPECT_EQ(items[i]->text().toStdString(), title);
            EXPECT_EQ(items[i]->isEnabled(), c.enabled[i]);
        }
    }
    EXPECT_TRUE(controller.calls.empty()) << "the rules and the menu start nothing";
}

class StorageWindowCommandKeysTest : public FakeViewsTest {
protected:
    void SetUp() override
    {
        FakeViewsTest::SetUp();
        app->roots[alpha->id()] = tree["alpha"];
        app->roots[beta->id()] = tree["s3"];
        controller = new RecordingCommands();
        window = new StorageWindow(nullptr, controller);
        window->resize(800, 600);
        window->setAccessor(app);
        window->setDelegate(app);
        window->setAccounts({alpha, beta});
        controller->openAccount(alpha, std::nullopt, false);
        controller->openFolder(tree["docs"]);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    void TearDown() override
    {
        if (window)
            window->close();
        EXPECT_TRUE(gone(window));
        FakeViewsTest::TearDown();
    }

    FakeStorageView* shown() const { return dynamic_cast<FakeStorageView*>(controller->shownView()); }
    void select(const std::vector<std::string>& itemNames) { shown()->selected = tree.list(itemNames); }
    void ctrlKey(QWidget* target, Qt::Key key) { QTest::keyClick(target, key, Qt::ControlModifier); }

    const ItemTree tree = makeTree();
    std::shared_ptr<Account> alpha = amazonAccount("alpha");
    std::shared_ptr<Account> beta = amazonAccount("beta");
    std::shared_ptr<RecordingApplication> app = std::make_shared<RecordingApplication>();
    QPointer<StorageWindow> window;
    QPointer<RecordingCommands> controller;
};

TEST_F(StorageWindowCommandKeysTest, CtrlDeleteAsksOnceAndRemovesTheTargetsOfThatMoment)
{
    select({"a.txt", "b.txt"});
    shown()->setFocus();
    ctrlKey(shown(), Qt::Key_Delete);
    ASSERT_EQ(controller->calls, std::vector<std::string>{"confirmRemove a.txt,b.txt"});

    // The user changes the selection while the question is open, then says yes.
    select({"docs"});
    controller->answers.front()(true);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"confirmRemove a.txt,b.txt", "removeItems a.txt,b.txt"}));

    // No removes nothing.
    controller->calls.clear();
    select({"a.txt"});
    ctrlKey(shown(), Qt::Key_Delete);
    controller->answers.back()(false);
    EXPECT_EQ(controller->calls, std::vector<std::string>{"confirmRemove a.txt"});

    // Nothing selected: nothing to ask.
    controller->calls.clear();
    select({"docs"});
    ctrlKey(shown(), Qt::Key_Delete);
    EXPECT_TRUE(controller->calls.empty());

    // Among the buckets one cannot go: nothing is asked.
    emit window->titlebarAccessory()->accountButton->activated(1);
    ASSERT_EQ(controller->currentStorageItem(), tree["s3"]);
    select({"b1", "b2", "b3", "b4", "b5", "keep"});
    shown()->setFocus();
    ctrlKey(shown(), Qt::Key_Delete);
    EXPECT_TRUE(controller->calls.empty());
    EXPECT_EQ(controller->answers.size(), 2u);
}

TEST_F(StorageWindowCommandKeysTest, CtrlOOpensTheSelectionOnlyFromTheView)
{
    QWidget* outside = controller->queueClearButton;
    select({"a.txt"});
    outside->setFocus();
    ctrlKey(outside, Qt::Key_O);
    select({"locked"});
    ctrlKey(outside, Qt::Key_O);
    // Both keys reached the command, which did nothing.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"open", "open"}));
    EXPECT_EQ(controller->currentStorageItem(), tree["docs"]);

    controller->calls.clear();
    shown()->setFocus();
    select({"a.txt", "b.txt"});
    ctrlKey(shown(), Qt::Key_O);
    select({"a.txt"});
    ctrlKey(shown(), Qt::Key_O);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"open", "open", "chooseDownload"}));
    select({"locked"});
    ctrlKey(shown(), Qt::Key_O);
    EXPECT_EQ(controller->currentStorageItem(), tree["locked"]);
    EXPECT_EQ(controller->storageItemHistory()->items().size(), 3u);
}

TEST_F(StorageWindowCommandKeysTest, AnOpenedFileDownloadsTheWholeSelectionThroughOneChooser)
{
    select({"a.txt", "b.txt", "up.txt"});
    controller->openItem(shown(), tree["b.txt"]);
    EXPECT_EQ(controller->calls, std::vector<std::string>{"chooseDownload"});
    EXPECT_EQ(controller->currentStorageItem(), tree["docs"]);
    // A folder opened is entered, whatever is selected.
    controller->openItem(shown(), tree["locked"]);
    EXPECT_EQ(controller->currentStorageItem(), tree["locked"]);
    EXPECT_EQ(controller->calls.size(), 1u);
}

TEST_F(StorageWindowCommandKeysTest, CtrlIAsksForTheInformationOfOneItemWithTheShownAccount)
{
    shown()->setFocus();
    select({"a.txt", "b.txt"});
    ctrlKey(shown(), Qt::Key_I);
    select({"docs"});
    ctrlKey(shown(), Qt::Key_I);
    EXPECT_TRUE(app->informationAsked.empty());

    select({"a.txt"});
    ctrlKey(shown(), Qt::Key_I);
    EXPECT_EQ(app->informationAsked, tree.list({"a.txt"}));
    EXPECT_EQ(app->informationAccounts, std::vector<std::shared_ptr<Account>>{alpha});
}

TEST_F(StorageWindowCommandKeysTest, EachMenuItemReachesItsCommand)
{
    controller->openFolder(tree["locked"]);
    select({"pics"});
    std::unique_ptr<QMenu> menu(controller->contextMenu());
    std::vector<QAction*> items;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            items.push_back(action);
    ASSERT_EQ(items.size(), 8u);
    for (QAction* item : items)
        item->trigger();
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"desktop", "chooseDownload", "chooseUpload", "createFolder pics",
                                                            "rename pics", "confirmRemove pics"}));
    EXPECT_EQ(app->informationAsked, tree.list({"pics"}));

    // Ctrl+N makes the folder of the selection; with nothing selected the shown one.
    controller->calls.clear();
    shown()->setFocus();
    ctrlKey(shown(), Qt::Key_N);
    select({"locked"});
    ctrlKey(shown(), Qt::Key_N);
    controller->openParentFolder();
    select({"alpha"});
    ctrlKey(shown(), Qt::Key_N);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"createFolder pics", "createFolder alpha"}));

    // The title bar's action menu is the same menu.
    std::unique_ptr<QMenu> actionMenu(controller->actionMenu(*window->titlebarAccessory()));
    ASSERT_TRUE(actionMenu);
    EXPECT_EQ(actionMenu->actions().size(), 10);
    EXPECT_TRUE(actionMenu->actions()[6]->isEnabled());
}

}  // namespace
