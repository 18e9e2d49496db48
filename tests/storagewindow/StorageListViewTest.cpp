#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "ListViewTestSupport.h"
#include "lib/Constants.h"
#include "lib/SystemInfos.h"
#include "lib/view/PasteboardData.h"
#include "storage/StorageRequest.h"
#include "storagewindow/StorageViewAccessor.h"
#include "storagewindow/StorageViewDelegate.h"
#include "storagewindow/StorageViewDnD.h"
#include "storagewindow/listview/StorageListModel.h"
#include "storagewindow/listview/StorageListView.h"
#include "support/LocalFiles.h"
#include "support/MemoryStorage.h"
#include "support/RowFadeSupport.h"
#include "support/TestSupport.h"

namespace {

using listviewtest::addChild;
using listviewtest::TestItem;
using Items = StorageListView::Items;
namespace fs = std::filesystem;

// The controller's side: records the questions and, on a yes, deletes through the
// storage's own requests.
class Controller final : public StorageViewDelegate, public StorageViewAccessor {
public:
    void openItem(StorageView*, const std::shared_ptr<StorageItem>& item) override { calls.push_back("open " + item->name()); }
    void showError(const StorageError&, std::function<void()>) override { calls.push_back("error"); }
    void downloadItems(const Items& items, const std::string& folder) override
    {
        calls.push_back("download " + names(items) + " to " + folder);
    }
    void copyLocalFiles(const std::vector<std::string>&, const std::shared_ptr<StorageItem>&) override {}
    void copyOrMoveItems(const std::vector<std::string>&, const std::shared_ptr<StorageItem>&, bool) override {}
    void confirmRemove(const Items& items, std::function<void(bool)> completion) override
    {
        calls.push_back("confirmRemove " + names(items));
        answers.push_back(std::move(completion));
    }
    void removeItems(const Items& items) override
    {
        calls.push_back("removeItems " + names(items));
        for (const auto& item : items) {
            auto request = item->deleteRequest(true);
            requests.push_back(request);
            request->execute([this](std::optional<StorageError>) { ++finished; });
        }
    }
    void openParentFolder() override { calls.push_back("parent"); }
    QMenu* contextMenu(StorageView*) override { return nullptr; }

    static std::string names(const Items& items)
    {
        std::string text;
        for (const auto& item : items)
            text += (text.empty() ? "" : ",") + item->name();
        return text;
    }

    std::vector<std::string> calls;
    std::vector<std::function<void(bool)>> answers;
    std::vector<std::shared_ptr<StorageRequest>> requests;
    int finished = 0;
};

// A list view in its own active window, in English, its model under a tester.
void listFolder(const std::shared_ptr<StorageItem>& folder);

class StorageListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedLanguage = SystemInfos::language();
        SystemInfos::setLanguage(Language::en);
        window.resize(800, 300);
        view = new StorageListView(&window, &controller, &controller);
        view->setGeometry(0, 0, 800, 300);
        tester = std::make_unique<QAbstractItemModelTester>(view->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        window.show();
        window.activateWindow();
        view->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        tester.reset();
        SystemInfos::setLanguage(m_savedLanguage);
    }

    StorageListModel& model() const { return *view->model(); }

    // A listed memory folder of a.txt, c.txt and e.txt, shown and followed by the view.
    std::shared_ptr<StorageItem> showListedMemoryFolder()
    {
        memoryStorage = testsupport::MemoryStorage::make();
        for (const char* path : {"/a.txt", "/c.txt", "/e.txt"})
            memoryStorage->putFile(path, StorageBytes{1, 2});
        const std::shared_ptr<StorageItem> root = memoryStorage->makeRoot("mem");
        listFolder(root);
        root->addDelegate(view->itemDelegate());
        view->setRootItem(root);
        return root;
    }

    // The names of the rows under a parent, top down.
    std::vector<std::string> rows(const QModelIndex& parent = {}) const
    {
        std::vector<std::string> names;
        for (int row = 0; row < model().rowCount(parent); ++row)
            names.push_back(storageItemAt(model().index(row, 0, parent))->name());
        return names;
    }

    void clickHeader(StorageListView::ColumnID column)
    {
        QHeaderView* header = view->outlineView()->header();
        const int section = int(column);
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    Controller controller;
    QWidget window;
    StorageListView* view = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::shared_ptr<testsupport::MemoryStorage> memoryStorage;

private:
    Language m_savedLanguage = Language::system;
};

void listFolder(const std::shared_ptr<StorageItem>& folder)
{
    auto request = folder->enumChildrenRequest();
    bool done = false;
    std::optional<StorageError> error;
    request->execute([&](std::optional<StorageError> result) {
        error = std::move(result);
        done = true;
    });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return done; }));
    ASSERT_FALSE(error) << error->description();
}

std::vector<std::string> names(const std::optional<Items>& items)
{
    std::vector<std::string> result;
    for (const auto& item : items.value_or(Items{}))
        result.push_back(item->name());
    return result;
}

// Which header sections draw a sort triangle, read from the rendered header.
std::vector<bool> shownIndicators(StorageListView& view)
{
    auto* header = view.headerView();
    const QImage image = header->grab().toImage();
    std::vector<bool> shown;
    for (int section = 0; section < 4; ++section) {
        const QRect frame(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
        const QRect square = header->cell(section)->indicatorRect(frame).toAlignedRect();
        const QRgb background = image.pixel(frame.left() + frame.width() / 2, 1);
        shown.push_back(listviewtest::countPixels(image, square, [&](const QColor& c) {
                            return std::abs(c.lightness() - QColor(background).lightness()) > 80;
                        }) > 0);
    }
    return shown;
}

TEST_F(StorageListViewTest, HeaderClicksSortALocalFolderAndTheHeaderShowsTheDirection)
{
    const testsupport::TempHome home;
    const fs::path folder = home.path() / "list";
    fs::create_directories(folder / "sub");
    const auto now = fs::file_time_type::clock::now();
    const struct {
        const char* name;
        std::size_t size;
        int hoursAgo;
    } files[] = {{"b.txt", 30, 1}, {"Zeta", 10, 5}, {"ab", 20, 3}, {"a", 40, 2}};
    // The local disk gives a folder its own entry size; the files stay above it.
    constexpr std::size_t above = 8192;
    for (const auto& file : files) {
        testsupport::writeFile(folder / file.name, StorageBytes(above + file.size, std::uint8_t('x')));
        fs::last_write_time(folder / file.name, now - std::chrono::hours(file.hoursAgo));
    }
    fs::last_write_time(folder / "sub", now - std::chrono::hours(4));
    const testsupport::ItemChain chain(folder);
    const std::shared_ptr<StorageItem> shown = chain.folder();
    listFolder(shown);

    const auto listed = *shown->children();
    for (const auto& child : listed)
        ASSERT_LT(child->size().value_or(0), child->isFolder() ? above : above * 2);

    view->setRootItem(shown);
    EXPECT_EQ(rows(), names(shown->children())) << "order none keeps the storage's order";
    EXPECT_EQ(shownIndicators(*view), std::vector<bool>({false, false, false, false}));

    clickHeader(StorageListView::ColumnID::size);
    EXPECT_EQ(rows(), (std::vector<std::string>{"sub", "Zeta", "ab", "b.txt", "a"}));
    EXPECT_EQ(shownIndicators(*view), std::vector<bool>({false, false, true, false}));
    EXPECT_EQ(view->headerView()->cell(2)->m_isAscending, true);

    clickHeader(StorageListView::ColumnID::size);
    EXPECT_EQ(rows(), (std::vector<std::string>{"a", "b.txt", "ab", "Zeta", "sub"}));
    EXPECT_EQ(view->headerView()->cell(2)->m_isAscending, false);

    clickHeader(StorageListView::ColumnID::date);
    EXPECT_EQ(rows(), (std::vector<std::string>{"b.txt", "a", "ab", "sub", "Zeta"}));
    EXPECT_FALSE(view->isSortAscending());
    EXPECT_EQ(shownIndicators(*view), std::vector<bool>({false, true, false, false}));

    clickHeader(StorageListView::ColumnID::name);
    clickHeader(StorageListView::ColumnID::name);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Zeta", "a", "ab", "b.txt", "sub"}));
    EXPECT_TRUE(view->isSortAscending());
    EXPECT_EQ(shownIndicators(*view), std::vector<bool>({true, false, false, false}));

    // The window's own order call: the same order changes nothing, another sorts ascending.
    clickHeader(StorageListView::ColumnID::name);
    view->setSortOrder(StorageViewSortOrder::name);
    EXPECT_FALSE(view->isSortAscending());
    EXPECT_EQ(rows(), (std::vector<std::string>{"sub", "b.txt", "ab", "a", "Zeta"}));
    view->setSortOrder(StorageViewSortOrder::none);
    EXPECT_TRUE(view->isSortAscending());
    EXPECT_EQ(rows(), names(shown->children()));
    EXPECT_EQ(shownIndicators(*view), std::vector<bool>({false, false, false, false}));
}

// The shown folder "root" holds, in the storage's order, d, b, sub (x, y, w) and a.
struct NoticeTree {
    NoticeTree()
    {
        root->m_children = StorageItem::Children{};
        for (const char* name : {"d", "b"})
            addChild(root, name, false);
        sub = addChild(root, "sub", true);
        for (const char* name : {"x", "y", "w"})
            addChild(sub, name, false);
        addChild(root, "a", false);
    }
    std::shared_ptr<TestItem> root = std::make_shared<TestItem>("root", true);
    std::shared_ptr<TestItem> sub;
};

std::shared_ptr<StorageItem> childNamed(const std::shared_ptr<TestItem>& parent, const std::string& name)
{
    for (const auto& child : *parent->m_children)
        if (child->name() == name)
            return child;
    return nullptr;
}

TEST_F(StorageListViewTest, NoticesChangeExactlyTheirRowsInTheSortedList)
{
    struct Case {
        const char* what;
        bool descending;
        bool inSubfolder;
    };
    for (const Case& c : {Case{"ascending", false, false}, Case{"descending", true, false},
                          Case{"ascending, in the subfolder", false, true}, Case{"descending, in the subfolder", true, true}}) {
        SCOPED_TRACE(c.what);
        NoticeTree tree;
        view->setRootItem(tree.root);
        view->setSortOrder(StorageViewSortOrder::none);
        view->setSortOrder(StorageViewSortOrder::name);
        if (c.descending)
            clickHeader(StorageListView::ColumnID::name);
        view->outlineView()->expand(model().indexOf(tree.sub));
        const auto parent = c.inSubfolder ? tree.sub : tree.root;
        const QModelIndex parentIndex = c.inSubfolder ? model().indexOf(tree.sub) : QModelIndex();
        const auto expect = [&](std::vector<std::string> names) {
            std::sort(names.begin(), names.end());
            if (c.descending)
                std::reverse(names.begin(), names.end());
            EXPECT_EQ(rows(parentIndex), names);
        };
        const std::vector<std::string> before = rows(parentIndex);

        // Added: the storage appends to its cache and tells afterwards.
        const auto added = addChild(parent, "c", false);
        view->storageItemDidAddChild(parent, added);
        auto now = before;
        now.push_back("c");
        expect(now);
        EXPECT_TRUE(view->outlineView()->isExpanded(model().indexOf(tree.sub)));

        // Removed: the cache index is another row in the sorted list; the child's own row goes.
        const std::string gone = c.inSubfolder ? "y" : "d";
        const auto child = childNamed(parent, gone);
        const auto at = std::find(parent->m_children->begin(), parent->m_children->end(), child);
        const std::size_t cacheIndex = std::size_t(at - parent->m_children->begin());
        parent->m_children->erase(at);
        QSignalSpy removed(&model(), &QAbstractItemModel::rowsRemoved);
        const std::vector<std::string> shownBefore = rows(parentIndex);
        const int expectedRow = int(std::find(shownBefore.begin(), shownBefore.end(), gone) - shownBefore.begin());
        ASSERT_NE(std::size_t(expectedRow), cacheIndex) << "the case must tell the two apart";
        view->storageItemDidRemoveChild(parent, child, cacheIndex);
        ASSERT_EQ(removed.count(), 1);
        EXPECT_EQ(removed[0][1].toInt(), expectedRow);
        EXPECT_EQ(removed[0][2].toInt(), expectedRow);
        now.erase(std::find(now.begin(), now.end(), gone));
        expect(now);

        // Changed: its row is drawn again.
        QSignalSpy changed(&model(), &QAbstractItemModel::dataChanged);
        const auto redrawn = childNamed(parent, "b") ? childNamed(parent, "b") : childNamed(parent, "w");
        view->storageItemDidChange(redrawn);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(storageItemAt(changed[0][0].toModelIndex()), redrawn);

        // Late or foreign notices change nothing.
        const auto stranger = std::make_shared<TestItem>("elsewhere", false);
        view->storageItemDidRemoveChild(parent, stranger, 0);
        view->storageItemDidChange(stranger);
        view->storageItemDidAddChild(stranger, added);
        expect(now);
    }
}

TEST_F(StorageListViewTest, RemovalOfAllChildrenClosesTheSubfoldersThenRemovesEveryRow)
{
    NoticeTree tree;
    view->setRootItem(tree.root);
    view->setSortOrder(StorageViewSortOrder::name);
    view->outlineView()->expand(model().indexOf(tree.sub));

    // A folder shown in this list reloaded elsewhere: only its own rows go.
    const auto subChildren = *tree.sub->m_children;
    tree.sub->m_children.reset();
    view->storageItemDidRemoveChildren(tree.sub, subChildren);
    EXPECT_EQ(rows(model().indexOf(tree.sub)), std::vector<std::string>{});
    EXPECT_EQ(rows(), (std::vector<std::string>{"a", "b", "d", "sub"}));

    tree.sub->m_children = subChildren;
    model().reloadData();
    view->outlineView()->expand(model().indexOf(tree.sub));
    ASSERT_EQ(rows(model().indexOf(tree.sub)), (std::vector<std::string>{"w", "x", "y"}));

    std::vector<std::string> events;
    QObject::connect(view->outlineView(), &QTreeView::collapsed, view,
                     [&](const QModelIndex& index) { events.push_back("collapse " + storageItemAt(index)->name()); });
    QObject::connect(&model(), &QAbstractItemModel::rowsRemoved, view, [&](const QModelIndex& parent, int first, int last) {
        events.push_back("remove " + std::string(parent.isValid() ? "below" : "top") + " " + std::to_string(first) + "-"
                         + std::to_string(last));
    });
    const auto children = *tree.root->m_children;
    tree.root->m_children.reset();
    view->storageItemDidRemoveChildren(tree.root, children);
    EXPECT_EQ(events, (std::vector<std::string>{"collapse sub", "remove top 0-3"}));
    EXPECT_EQ(model().rowCount(), 0);
}

TEST_F(StorageListViewTest, MemoryStorageNoticesKeepTheRowsInNameOrder)
{
    const std::shared_ptr<StorageItem> root = showListedMemoryFolder();
    view->setSortOrder(StorageViewSortOrder::name);

    bool made = false;
    auto create = root->createFolderRequest("b", std::nullopt);
    create->execute([&](std::optional<StorageError>) { made = true; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return made; }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"a.txt", "b", "c.txt", "e.txt"}));

    // "c.txt" is second in the storage's cache, and the second row is "b".
    const auto cached = *root->children();
    ASSERT_EQ(cached.size(), 4u);
    const std::shared_ptr<StorageItem> c = cached[1];
    ASSERT_EQ(c->name(), "c.txt");
    bool deleted = false;
    auto remove = c->deleteRequest(true);
    remove->execute([&](std::optional<StorageError>) { deleted = true; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return deleted; }));
    EXPECT_EQ(rows(), (std::vector<std::string>{"a.txt", "b", "e.txt"}));
    root->removeDelegate(view->itemDelegate().get());
}

TEST_F(StorageListViewTest, SelectionIsInRowOrderOrTheShownFolder)
{
    NoticeTree tree;
    view->setRootItem(tree.root);
    view->setSortOrder(StorageViewSortOrder::name);
    EXPECT_EQ(view->selectedItems(), Items{tree.root});

    const auto d = childNamed(tree.root, "d");
    const auto a = childNamed(tree.root, "a");
    const auto w = childNamed(tree.sub, "w");
    view->selectItem(d);
    view->selectItem(a);
    view->selectItem(w);  // inside the closed subfolder: no row
    view->selectItem(std::make_shared<TestItem>("elsewhere", false));
    EXPECT_EQ(view->selectedItems(), (Items{a, d}));

    view->outlineView()->expand(model().indexOf(tree.sub));
    view->selectItem(w);
    EXPECT_EQ(view->selectedItems(), (Items{a, d, w}));
}

TEST_F(StorageListViewTest, EveryRowIsFoundWhereItIsAfterEachKindOfChange)
{
    // Twelve files (sizes against the name order) and an open folder "sub" of three.
    const auto root = std::make_shared<TestItem>("root", true);
    root->m_children = StorageItem::Children{};
    for (int i = 0; i < 12; ++i)
        addChild(root, "f" + std::to_string(10 + i), false)->m_size = std::uint64_t(100 - i);
    const auto sub = addChild(root, "sub", true);
    for (const char* name : {"s1", "s2", "s3"})
        addChild(sub, name, false);
    view->setRootItem(root);
    view->setSortOrder(StorageViewSortOrder::name);
    view->outlineView()->expand(model().indexOf(sub));
    const auto named = [](const std::shared_ptr<TestItem>& parent, const std::string& name) { return childNamed(parent, name); };
    const auto add = [&](const std::shared_ptr<TestItem>& parent, const std::string& name) {
        view->storageItemDidAddChild(parent, addChild(parent, name, false));
    };
    const auto remove = [&](const std::shared_ptr<TestItem>& parent, std::vector<std::string> gone) {
        Items removed;
        for (const auto& name : gone) {
            const auto child = named(parent, name);
            parent->m_children->erase(std::find(parent->m_children->begin(), parent->m_children->end(), child));
            removed.push_back(child);
        }
        if (removed.size() == 1)
            view->storageItemDidRemoveChild(parent, removed[0], 0);
        else
            view->storageItemDidRemoveChildren(parent, removed);
    };
    view->selectItem(named(root, "f15"));
    view->selectItem(named(sub, "s2"));

    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a row added above all", [&] { add(root, "a0"); }},
        {"rows added between", [&] { add(root, "f145"); add(root, "f195"); }},
        {"the top row removed", [&] { remove(root, {"a0"}); }},
        {"rows removed together", [&] { remove(root, {"f11", "f18", "f20"}); }},
        {"sorted by size", [&] { view->setSortOrder(StorageViewSortOrder::size); }},
        {"a row added below, sorted by size", [&] { add(root, "e0"); }},
        {"sorted by name, descending", [&] { view->setSortOrder(StorageViewSortOrder::name); clickHeader(StorageListView::ColumnID::name); }},
        {"a row replaced", [&] {
             const auto old = named(root, "f13");
             const auto fresh = std::make_shared<TestItem>("f13", false);
             fresh->m_parent = root;
             std::replace(root->m_children->begin(), root->m_children->end(), std::shared_ptr<StorageItem>(old), std::shared_ptr<StorageItem>(fresh));
             view->storageItemDidReplaceChild(root, old, fresh);
         }},
        {"rows added in the open folder", [&] { add(sub, "s0"); add(sub, "s4"); }},
        {"the cache changed behind the model, then reloaded", [&] {
             root->m_children->erase(std::find(root->m_children->begin(), root->m_children->end(), named(root, "f12")));
             addChild(root, "f1", false);
             addChild(root, "zz", false);
             model().reloadData();
         }},
        {"sorted as the storage holds them", [&] { view->setSortOrder(StorageViewSortOrder::none); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        const QModelIndex subIndex = model().indexOf(sub);
        ASSERT_TRUE(subIndex.isValid());
        EXPECT_TRUE(view->outlineView()->isExpanded(subIndex));
        for (const QModelIndex& parent : {QModelIndex(), subIndex}) {
            for (int row = 0; row < model().rowCount(parent); ++row) {
                const QModelIndex index = model().index(row, 0, parent);
                const auto item = storageItemAt(index);
                EXPECT_EQ(model().indexOf(item), index) << item->name();
                EXPECT_EQ(model().parent(index), parent) << item->name();
            }
        }
        auto selected = view->selectedItems();
        std::sort(selected.begin(), selected.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
        EXPECT_EQ(selected, (Items{named(root, "f15"), named(sub, "s2")}));
    }
    EXPECT_EQ(rows(), names(root->m_children));
}

// A listing's page sorted by another key than the listing's lands all over the rows
// shown: it comes as one insertion per run, keeps the selection, the open folder and
// every row's index right, fades in where in sight, and ends as a view made afresh
// shows the cache; a reload then finds nothing to move.
TEST_F(StorageListViewTest, APageSpreadOverTheRowsComesRunByRunAndEndsAsAFreshList)
{
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        // Thirty files of sizes 10 to 300 and an open folder "sub" of three.
        const auto root = std::make_shared<TestItem>("root", true);
        root->m_children = StorageItem::Children{};
        for (int i = 1; i <= 30; ++i)
            addChild(root, "f" + std::to_string(i), false)->m_size = std::uint64_t(10 * i);
        const auto sub = addChild(root, "sub", true);
        for (const char* name : {"s1", "s2", "s3"})
            addChild(sub, name, false);
        view->setRootItem(root);
        view->setSortOrder(StorageViewSortOrder::size);
        if (!ascending)
            clickHeader(StorageListView::ColumnID::size);
        ASSERT_EQ(view->isSortAscending(), ascending);
        view->outlineView()->expand(model().indexOf(sub));
        view->selectItem(childNamed(root, "f15"));
        view->selectItem(childNamed(sub, "s2"));
        view->outlineView()->scrollToTop();
        QApplication::processEvents();

        // One new file between every two shown, five past the last, and a listed folder
        // that ties with "sub": 31 places.
        Items page;
        for (int i = 0; i < 30; ++i) {
            const auto added = addChild(root, "n" + std::to_string(10 * i + 5), false);
            added->m_size = std::uint64_t(10 * i + 5);
            page.push_back(added);
        }
        for (int i = 1; i <= 5; ++i) {
            const auto added = addChild(root, "z" + std::to_string(i), false);
            added->m_size = std::uint64_t(1000 + i);
            page.push_back(added);
        }
        const auto folder = addChild(root, "newdir", true);
        addChild(folder, "inside", false);
        page.push_back(folder);
        std::reverse(page.begin(), page.end());

        int insertions = 0;
        const auto counting = QObject::connect(&model(), &QAbstractItemModel::rowsInserted, view,
                                               [&](const QModelIndex& parent) { insertions += parent.isValid() ? 0 : 1; });
        view->storageItemDidAddChildren(root, page);
        QObject::disconnect(counting);
        EXPECT_EQ(insertions, 31);

        StorageListModel fresh;
        fresh.setSortOrder(StorageViewSortOrder::size, ascending);
        fresh.setRootItem(root);
        const auto namesBelow = [](const QAbstractItemModel& model, const QModelIndex& parent) {
            std::vector<std::string> names;
            for (int row = 0; row < model.rowCount(parent); ++row)
                names.push_back(storageItemAt(model.index(row, 0, parent))->name());
            return names;
        };
        EXPECT_EQ(rows(), namesBelow(fresh, {}));
        EXPECT_EQ(rows(model().indexOf(folder)), std::vector<std::string>{"inside"});
        EXPECT_EQ(rows(model().indexOf(sub)), namesBelow(fresh, fresh.indexOf(sub)));
        EXPECT_TRUE(view->outlineView()->isExpanded(model().indexOf(sub)));
        for (int row = 0; row < model().rowCount(); ++row) {
            const QModelIndex index = model().index(row, 0);
            EXPECT_EQ(model().indexOf(storageItemAt(index)), index) << row;
        }
        auto selected = view->selectedItems();
        std::sort(selected.begin(), selected.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
        EXPECT_EQ(selected, (Items{childNamed(root, "f15"), childNamed(sub, "s2")}));

        // The new rows in sight fade in, the others are painted as they were.
        const auto held = testsupport::holdRowFades(*view->rowFade(), 0);
        ASSERT_EQ(held.size(), 1u);
        const auto firstNew = childNamed(root, ascending ? "n5" : "z5");
        const auto firstOld = childNamed(root, ascending ? "f1" : "f30");
        EXPECT_EQ(view->rowFade()->opacity(model().indexOf(firstNew)), 0.0);
        EXPECT_EQ(view->rowFade()->opacity(model().indexOf(firstOld)), 1.0);
        view->rowFade()->stop();

        QSignalSpy layouts(&model(), &QAbstractItemModel::layoutChanged);
        model().reloadData();
        EXPECT_EQ(layouts.count(), 0);
        EXPECT_EQ(rows(), namesBelow(fresh, {}));
    }
}

// A reload finds every change made to the cache behind the model's back, also one that
// keeps the number of rows: the rows end as a view made afresh shows them, and a second
// reload finds nothing to move.
TEST_F(StorageListViewTest, AReloadFindsSilentChangesThatKeepTheNumberOfRows)
{
    for (const auto order : {StorageViewSortOrder::none, StorageViewSortOrder::size}) {
        for (const bool ascending : {true, false}) {
            SCOPED_TRACE(std::string(order == StorageViewSortOrder::none ? "none" : "size")
                         + (ascending ? " ascending" : " descending"));
            // Files of sizes 10 to 50, not in the cache's order, and an open folder of two:
            // no two sizes tie.
            const auto root = std::make_shared<TestItem>("root", true);
            root->m_children = StorageItem::Children{};
            for (const int size : {30, 10, 50, 20, 40})
                addChild(root, "f" + std::to_string(size), false)->m_size = std::uint64_t(size);
            const auto sub = addChild(root, "sub", true);
            addChild(sub, "s1", false)->m_size = 1;
            addChild(sub, "s2", false)->m_size = 2;
            model().setSortOrder(order, ascending);
            view->setRootItem(root);
            view->outlineView()->expand(model().indexOf(sub));
            auto& cache = *root->m_children;
            const auto at = [&](const std::string& name) {
                return std::find(cache.begin(), cache.end(), childNamed(root, name));
            };
            const auto twin = [](const std::shared_ptr<TestItem>& parent, const std::string& name, int size) {
                auto made = std::make_shared<TestItem>(name, false);
                made->m_size = std::uint64_t(size);
                made->m_parent = parent;
                return made;
            };

            const struct {
                const char* what;
                std::function<void()> change;
            } changes[] = {
                {"two files swapped in the cache", [&] { std::iter_swap(at("f10"), at("f40")); }},
                {"a file replaced by another of its name and size", [&] { *at("f20") = twin(root, "f20", 20); }},
                {"a file in the open folder replaced", [&] { sub->m_children->front() = twin(sub, "s1", 1); }},
            };
            for (const auto& c : changes) {
                SCOPED_TRACE(c.what);
                c.change();
                model().reloadData();
                StorageListModel fresh;
                fresh.setSortOrder(order, ascending);
                fresh.setRootItem(root);
                const QModelIndex subIndex = model().indexOf(sub);
                for (const QModelIndex& parent : {QModelIndex(), subIndex}) {
                    const QModelIndex freshParent = parent.isValid() ? fresh.indexOf(sub) : QModelIndex();
                    ASSERT_EQ(model().rowCount(parent), fresh.rowCount(freshParent));
                    for (int row = 0; row < fresh.rowCount(freshParent); ++row)
                        EXPECT_EQ(storageItemAt(model().index(row, 0, parent)),
                                  storageItemAt(fresh.index(row, 0, freshParent)))
                            << row;
                }

                QSignalSpy layouts(&model(), &QAbstractItemModel::layoutChanged);
                model().reloadData();
                EXPECT_EQ(layouts.count(), 0);
            }

            // A file cached twice in place of another: the other's row goes.
            const auto gone = childNamed(root, "f50");
            *at("f50") = *at("f30");
            model().reloadData();
            EXPECT_FALSE(model().indexOf(gone).isValid());
            EXPECT_EQ(model().rowCount(), 5);
        }
    }
}

TEST_F(StorageListViewTest, SavedStateBringsBackNestedExpansionsAndTheScrollPosition)
{
    EXPECT_EQ(StorageListView::itemPath(TestItem("top", true)), "/top");
    const auto root = std::make_shared<TestItem>("root", true);
    root->m_children = StorageItem::Children{};
    const auto a = addChild(root, "A", true);
    const auto a1 = addChild(a, "A1", true);
    addChild(a1, "deep", false);
    addChild(a, "a2", false);
    const auto c = addChild(root, "C", true);
    const auto c1 = addChild(c, "C1", true);
    addChild(c1, "c1 file", false);
    for (int i = 0; i < 40; ++i)
        addChild(root, "file " + std::to_string(100 + i), false);
    EXPECT_EQ(StorageListView::itemPath(*a1), "/root/A/A1");

    view->setRootItem(root);
    view->setSortOrder(StorageViewSortOrder::name);
    QTreeView& outline = *view->outlineView();
    outline.expand(model().indexOf(a));
    outline.expand(model().indexOf(a1));
    outline.expand(model().indexOf(c));
    outline.expand(model().indexOf(c1));
    outline.collapse(model().indexOf(c));  // C1 stays open inside, without a row
    outline.doItemsLayout();
    outline.verticalScrollBar()->setValue(outline.verticalScrollBar()->maximum() / 2);
    const int scrolled = outline.verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    const auto saved = std::dynamic_pointer_cast<StorageListView::State>(view->saveState());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->openedFolders, (std::map<std::string, int>{{"/root/A", 1}, {"/root/A/A1", 1}}));
    EXPECT_EQ(saved->scrollPosition.y(), scrolled);

    // Shown again (everything closed), with a path that vanished meanwhile.
    auto state = *saved;
    state.openedFolders["/root/gone"] = 1;
    view->setRootItem(root);
    ASSERT_FALSE(outline.isExpanded(model().indexOf(a)));
    view->restoreState(state);
    EXPECT_TRUE(outline.isExpanded(model().indexOf(a)));
    EXPECT_TRUE(outline.isExpanded(model().indexOf(a1)));
    EXPECT_FALSE(outline.isExpanded(model().indexOf(c)));
    EXPECT_EQ(outline.verticalScrollBar()->value(), scrolled);

    // Another view kind's state changes nothing.
    struct OtherState : StorageViewState {};
    view->setRootItem(root);
    view->restoreState(OtherState());
    EXPECT_FALSE(outline.isExpanded(model().indexOf(a)));
}

TEST_F(StorageListViewTest, DraggedRowsCarryTheirPathsAndATrashDropRemovesOnlyOnYes)
{
    const testsupport::TempHome home;
    const fs::path folder = home.path() / "drag";
    fs::create_directories(folder);
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        testsupport::writeFile(folder / name, StorageBytes{7});
    const testsupport::ItemChain chain(folder);
    const std::shared_ptr<StorageItem> shown = chain.folder();
    listFolder(shown);
    view->setRootItem(shown);
    view->setSortOrder(StorageViewSortOrder::name);
    ASSERT_EQ(rows(), (std::vector<std::string>{"one.txt", "three.txt", "two.txt"}));

    const auto drag = [&] {
        // Selected bottom first; the drag lists them in row order.
        const QModelIndexList indexes{model().index(2, 0), model().index(2, 3), model().index(0, 1), model().index(0, 0)};
        return std::unique_ptr<QMimeData>(model().mimeData(indexes));
    };
    auto data = drag();
    ASSERT_TRUE(data);
    const auto paths = propertyList(*data, QString::fromStdString(PBOARD_TYPE_DND_INTERNAL));
    ASSERT_TRUE(paths);
    ASSERT_EQ(paths->size(), 2);
    EXPECT_TRUE(paths->at(0).endsWith("/drag/one.txt")) << paths->at(0).toStdString();
    EXPECT_TRUE(paths->at(1).endsWith("/drag/two.txt")) << paths->at(1).toStdString();
    EXPECT_FALSE(model().removeRows(0, 1)) << "a move leaves the rows to the storage's notices";

    view->draggingSessionEnded(true);
    EXPECT_EQ(controller.calls, std::vector<std::string>{"confirmRemove one.txt,two.txt"});
    ASSERT_EQ(controller.answers.size(), 1u);
    controller.answers[0](false);
    EXPECT_FALSE(view->dnd()->draggingItems());
    EXPECT_TRUE(fs::exists(folder / "one.txt"));
    EXPECT_TRUE(fs::exists(folder / "two.txt"));
    data.reset();  // the drag's data goes: nothing more happens

    data = drag();
    view->draggingSessionEnded(true);
    ASSERT_EQ(controller.answers.size(), 2u);
    controller.answers[1](true);
    EXPECT_FALSE(view->dnd()->draggingItems());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return controller.finished == 2; }));
    EXPECT_FALSE(fs::exists(folder / "one.txt"));
    EXPECT_FALSE(fs::exists(folder / "two.txt"));
    EXPECT_TRUE(fs::exists(folder / "three.txt"));
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"confirmRemove one.txt,two.txt",
                                                          "confirmRemove one.txt,two.txt",
                                                          "removeItems one.txt,two.txt"}));

    // A drag that ends anywhere else only forgets its items.
    data = drag();
    EXPECT_TRUE(view->dnd()->draggingItems());
    data.reset();
    EXPECT_FALSE(view->dnd()->draggingItems());
    EXPECT_EQ(controller.calls.size(), 3u);
}

TEST_F(StorageListViewTest, RowsTheStorageAddsOrRemovesFadeWhileChangedRowsDoNot)
{
    struct Case {
        const char* what;
        std::function<void(NoticeTree&)> notice;  // changes the cache, then tells
        std::string pictureFrom;                  // the row the leaving rows' picture starts at
        std::string fadingIn;
    };
    const auto removeFromCache = [](const std::shared_ptr<TestItem>& parent, const std::string& name) {
        const auto child = childNamed(parent, name);
        parent->m_children->erase(std::find(parent->m_children->begin(), parent->m_children->end(), child));
        return child;
    };
    const Case cases[] = {
        {"a child added", [&](NoticeTree& t) { view->storageItemDidAddChild(t.root, addChild(t.root, "c", false)); }, "",
         "c"},
        {"children added",
         [&](NoticeTree& t) {
             view->storageItemDidAddChildren(t.root, {addChild(t.root, "e", false), addChild(t.root, "c", false)});
         },
         "", "c"},
        {"a child removed", [&](NoticeTree& t) { view->storageItemDidRemoveChild(t.root, removeFromCache(t.root, "d"), 0); },
         "d", ""},
        {"a child of the open subfolder removed",
         [&](NoticeTree& t) { view->storageItemDidRemoveChild(t.sub, removeFromCache(t.sub, "x"), 1); }, "x", ""},
        {"all children removed, the subfolder open",
         [&](NoticeTree& t) {
             const auto children = *t.root->m_children;
             t.root->m_children.reset();
             view->storageItemDidRemoveChildren(t.root, children);
         },
         "a", ""},
        {"a child changed", [&](NoticeTree& t) { view->storageItemDidChange(childNamed(t.root, "b")); }, "", ""},
        {"a child replaced",
         [&](NoticeTree& t) {
             const auto old = childNamed(t.root, "b");
             auto renamed = std::make_shared<TestItem>("bb", false);
             *std::find(t.root->m_children->begin(), t.root->m_children->end(), old) = renamed;
             view->storageItemDidReplaceChild(t.root, old, renamed);
         },
         "", ""},
    };
    StorageListOutlineView& outline = *view->outlineView();
    const auto topOf = [&](const std::shared_ptr<StorageItem>& item) { return outline.visualRect(model().indexOf(item)).top(); };
    // The pixels of the item's row on screen that are not the list's background.
    const auto drawnIn = [&](const std::shared_ptr<StorageItem>& item) {
        const QImage screen = outline.grab(outline.viewport()->geometry()).toImage();
        const QRect row(0, topOf(item), outline.viewport()->width(), outline.visualRect(model().indexOf(item)).height());
        const QColor base = outline.viewport()->palette().color(QPalette::Base);
        return listviewtest::countPixels(screen, row, [&](const QColor& c) { return c != base; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoticeTree tree;
        view->setRootItem(tree.root);
        view->setSortOrder(StorageViewSortOrder::none);
        view->setSortOrder(StorageViewSortOrder::name);
        outline.expand(model().indexOf(tree.sub));
        QApplication::processEvents();
        const auto pictured = c.pictureFrom.empty() ? nullptr
                              : childNamed(tree.root, c.pictureFrom) ? childNamed(tree.root, c.pictureFrom)
                                                                     : childNamed(tree.sub, c.pictureFrom);
        const int pictureTop = pictured ? topOf(pictured) : -1;

        c.notice(tree);
        const auto held = testsupport::holdRowFades(*view->rowFade(), 0);
        const bool fades = !c.pictureFrom.empty() || !c.fadingIn.empty();
        ASSERT_EQ(held.size(), fades ? 1u : 0u);
        const QRect viewport = outline.viewport()->rect();
        EXPECT_EQ(view->rowFade()->pictureRect(),
                  pictured ? QRect(0, pictureTop, viewport.width(), viewport.height() - pictureTop) : QRect());
        if (pictured) {
            EXPECT_FALSE(model().indexOf(pictured).isValid());
        }
        if (!c.fadingIn.empty()) {
            const auto added = childNamed(tree.root, c.fadingIn);
            ASSERT_TRUE(model().indexOf(added).isValid());
            EXPECT_EQ(view->rowFade()->opacity(model().indexOf(added)), 0.0);
            EXPECT_EQ(drawnIn(added), 0) << "painted transparent";
            held[0]->resume();
            QTRY_VERIFY(!view->rowFade()->isFading());
            EXPECT_GT(drawnIn(added), 0);
        }
        view->rowFade()->stop();
    }
}

TEST_F(StorageListViewTest, ReloadFadesEveryRowOutAsOnePictureAndTheListedRowsComeBackAtOnce)
{
    const std::shared_ptr<StorageItem> root = showListedMemoryFolder();
    QApplication::processEvents();

    // The storage tells of the drop too: that takes no second picture.
    view->reload();
    const auto held = testsupport::holdRowFades(*view->rowFade(), 0);
    EXPECT_EQ(held.size(), 1u);
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(view->rowFade()->pictureRect(), view->outlineView()->viewport()->rect());

    QTRY_COMPARE(model().rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(view->rowFade()->opacity(model().index(row, 0)), 1.0);
    root->removeDelegate(view->itemDelegate().get());
}

}  // namespace
