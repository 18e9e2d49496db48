// The icon grid's keys, context menu, rubber band and drop target, in an icon view of
// its own window.
#include <QDir>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "IconViewTestSupport.h"
#include "ListViewTestSupport.h"
#include "ViewEventsTestSupport.h"
#include "lib/Constants.h"
#include "lib/view/PasteboardData.h"
#include "storagewindow/FocusRingView.h"
#include "support/LocalFiles.h"
#include "support/StorageTestSupport.h"
#include "support/TestSupport.h"

namespace {

using namespace iconviewtest;
using listviewtest::addChild;
using listviewtest::TestItem;
using viewevents::Dragging;
using Items = std::vector<std::shared_ptr<StorageItem>>;

// Key presses that reach the window, the grid's parent, after the grid let them go;
// the presses of modifier keys that QTest sends around a key are left out.
class KeysReachingWindow : public QObject {
public:
    explicit KeysReachingWindow(QWidget& window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
            keys.push_back(key);
        return false;
    }
    std::vector<int> keys;
};

struct ThreeItems {
    ThreeItems()
    {
        a = addChild(root, "a.txt", false);
        b = addChild(root, "b.txt", false);
        c = addChild(root, "c", true);
        c->m_children = StorageItem::Children{};
    }
    std::shared_ptr<TestItem> root = std::make_shared<TestItem>("root", true);
    std::shared_ptr<TestItem> a, b, c;
};

class IconGridTest : public IconViewTest {};

TEST_F(IconGridTest, WithNothingSelectedAnArrowSelectsAnEndWithoutScrolling)
{
    ThreeItems three;
    // Two tiles a line, the second line half hidden: selecting "c" the usual way scrolls.
    ShownIcons shown(three.root, QSize(260, 150));
    StorageIconCollectionView& grid = *shown.grid();
    ASSERT_GT(grid.verticalScrollBar()->maximum(), 0);
    KeysReachingWindow reaching(shown.window);

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::shared_ptr<StorageItem> selected;
    };
    const Case cases[] = {
        {"Left", Qt::Key_Left, {}, three.c},
        {"Up", Qt::Key_Up, {}, three.c},
        {"Right", Qt::Key_Right, {}, three.a},
        {"Down", Qt::Key_Down, {}, three.a},
        {"Ctrl+Down, before opening", Qt::Key_Down, Qt::ControlModifier, three.a},
        {"Ctrl+Up, before the parent", Qt::Key_Up, Qt::ControlModifier, three.c},
        {"Shift+Alt+Left", Qt::Key_Left, Qt::ShiftModifier | Qt::AltModifier, three.c},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.clearSelection();
        QTest::keyClick(&grid, c.key, c.modifiers);
        EXPECT_EQ(shown.view->selectedItems(), Items{c.selected});
        EXPECT_EQ(grid.currentIndex().row(), shown.rowOf(c.selected));
        EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
    }
    EXPECT_TRUE(shown.controller.calls.empty());
    EXPECT_TRUE(shown.controller.opened.empty());
    EXPECT_TRUE(reaching.keys.empty());

    // With a selection the arrows move as QListView moves them.
    shown.view->selectItem(three.a);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(shown.view->selectedItems(), Items{three.b});
    shown.view->selectItem(three.a);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(shown.view->selectedItems(), Items{three.c});

    // Then Ctrl+Down opens the selected folder and Ctrl+Up asks for the parent.
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(shown.controller.opened, Items{three.c});
    QTest::keyClick(&grid, Qt::Key_Up, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(shown.controller.calls, std::vector<std::string>{"openParentFolder"});
    EXPECT_EQ(shown.view->selectedItems(), Items{three.c}) << "the commands move nothing";
    QTest::keyClick(&grid, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown.controller.calls.size(), 1u);
}

TEST_F(IconGridTest, InAnEmptyFolderArrowsGetTheStandardHandling)
{
    const auto root = std::make_shared<TestItem>("root", true);
    root->m_children = StorageItem::Children{};
    ShownIcons shown(root);
    KeysReachingWindow reaching(shown.window);
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(shown.grid(), key);
    // QListView finds nowhere to go and lets each key on to the window.
    EXPECT_EQ(reaching.keys, (std::vector<int>{Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}));
    EXPECT_TRUE(shown.view->selectedItems() == Items{root});
}

TEST_F(IconGridTest, ARightClickSelectsAnUnselectedTileAloneBeforeTheMenu)
{
    ThreeItems three;
    ShownIcons shown(three.root);
    StorageIconCollectionView& grid = *shown.grid();
    RecordingController& controller = shown.controller;
    const auto select = [&](std::initializer_list<std::shared_ptr<TestItem>> items) {
        grid.clearSelection();
        for (const auto& item : items)
            grid.selectionModel()->select(shown.view->model()->index(shown.rowOf(item)), QItemSelectionModel::Select);
    };
    const auto pill = [&](const std::shared_ptr<TestItem>& item) {
        return shown.tileRect(item).topLeft() + QPoint(Tile::NAME_WIDTH / 2, Tile::HEIGHT - Tile::NAME_BOTTOM + 3);
    };
    const QPoint emptySpace(grid.viewport()->width() - 20, grid.viewport()->height() - 20);

    struct Case {
        const char* name;
        Items selectedBefore;
        QPoint at;
        Items selectedAtMenu;
    };
    const Case cases[] = {
        {"unselected tile", {three.a, three.b}, pill(three.c), {three.c}},
        {"one of the selected tiles", {three.a, three.c}, pill(three.c), {three.a, three.c}},
        {"empty space", {three.b}, emptySpace, {three.b}},
        {"empty space, nothing selected", {}, emptySpace, {three.root}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.clearSelection();
        for (const auto& item : c.selectedBefore)
            grid.selectionModel()->select(shown.view->model()->index(shown.rowOf(item)), QItemSelectionModel::Select);
        controller.calls.clear();
        viewevents::rightClick(grid, c.at);
        EXPECT_EQ(controller.calls, std::vector<std::string>{"contextMenu"});
        EXPECT_EQ(controller.selectionAtMenu, c.selectedAtMenu);
        EXPECT_EQ(shown.view->selectedItems(), c.selectedAtMenu);
    }

    // The Menu key asks for nothing; the next right click is the first request heard.
    select({three.a});
    controller.calls.clear();
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, pill(three.b), grid.viewport()->mapToGlobal(pill(three.b)));
    QApplication::sendEvent(grid.viewport(), &keyboard);
    controller.menus = true;
    viewevents::rightClick(grid, pill(three.b));
    EXPECT_EQ(controller.calls, std::vector<std::string>{"contextMenu"});
    EXPECT_EQ(shown.view->selectedItems(), Items{three.b});
    // The menu opens and deletes itself once closed.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return controller.shownMenu && controller.shownMenu->isVisible(); }));
    controller.shownMenu->close();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !controller.shownMenu; }));
}

TEST_F(IconGridTest, TilesUnderTheRubberBandAreTemporarilySelectedUntilTheRelease)
{
    ThreeItems three;
    ShownIcons shown(three.root);
    StorageIconCollectionView& grid = *shown.grid();
    const auto marked = [&] {
        Items items;
        for (const auto& item : {three.a, three.b, three.c})
            if (grid.isTemporarySelected(shown.rowOf(item)))
                items.push_back(item);
        return items;
    };
    const QPoint start(grid.viewport()->width() - 10, grid.viewport()->height() - 10);
    const int y = shown.tileRect(three.a).center().y();

    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(grid.viewport(), QPoint(shown.tileRect(three.b).center().x(), y));
    EXPECT_EQ(marked(), (Items{three.b, three.c}));
    // Back off "b": it is no longer marked, nor selected.
    QTest::mouseMove(grid.viewport(), QPoint(shown.tileRect(three.c).center().x(), y));
    EXPECT_EQ(marked(), Items{three.c});
    EXPECT_EQ(shown.view->selectedItems(), Items{three.c});
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(shown.tileRect(three.c).center().x(), y));
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(shown.view->selectedItems(), Items{three.c});
}

bool near(QRgb pixel, const QColor& color)
{
    return std::abs(qRed(pixel) - color.red()) < 6 && std::abs(qGreen(pixel) - color.green()) < 6
           && std::abs(qBlue(pixel) - color.blue()) < 6;
}

// A temporary folder on the local disk holding a folder "sub" and the files
// "f.txt" and "g.txt", shown in an icon view, and a file elsewhere to drag in.
struct LocalFolderShown {
    LocalFolderShown()
    {
        QDir(folder.path()).mkdir("sub");
        testsupport::writeFile(folder.filePath("f.txt").toStdString(), StorageBytes{'f'});
        testsupport::writeFile(folder.filePath("g.txt").toStdString(), StorageBytes{'g'});
        testsupport::writeFile(elsewhere.filePath("in.bin").toStdString(), StorageBytes{'i'});
        root = chain.folder();
        EXPECT_TRUE(testsupport::runRequest(root->enumChildrenRequest()).completed());
        for (const auto& child : root->children().value_or(StorageItem::Children()))
            (child->name() == "sub" ? sub : child->name() == "f.txt" ? f : g) = child;
        shown = std::make_unique<ShownIcons>(root);
    }

    StorageIconCollectionView& grid() const { return *shown->grid(); }
    QPoint onTile(const std::shared_ptr<StorageItem>& item) const
    {
        return shown->tileRect(item).topLeft() + QPoint(Tile::NAME_WIDTH / 2, Tile::HEIGHT - Tile::NAME_BOTTOM + 3);
    }
    QPoint emptySpace() const { return QPoint(grid().viewport()->width() - 20, grid().viewport()->height() - 20); }
    std::unique_ptr<QMimeData> localFiles() const
    {
        return std::unique_ptr<QMimeData>(
            makeMimeData({{PBOARD_TYPE_FILENAMES, {elsewhere.filePath("in.bin")}}}));
    }
    // Whether the tile's square behind the icon is painted.
    bool tileHighlighted(const std::shared_ptr<StorageItem>& item) const
    {
        const QImage image = shown->render();
        const QRect area = Tile::iconAreaRect(QSize(Tile::WIDTH, Tile::HEIGHT)).translated(shown->tileRect(item).topLeft());
        return near(image.pixel(area.left() + 2, area.center().y()), Tile::SECONDARY_SELECTED_COLOR);
    }
    // Whether the grid's edges, scroll bar side included, are the highlight colour.
    bool framed() const
    {
        const QImage image = grid().grab().toImage();
        const QColor highlight = grid().palette().color(QPalette::Highlight);
        const int w = image.width(), h = image.height();
        for (const QPoint point : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)})
            if (!near(image.pixel(point), highlight))
                return false;
        return true;
    }

    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    testsupport::ItemChain chain{folder.path().toStdString()};
    std::shared_ptr<StorageItem> root, sub, f, g;
    std::unique_ptr<ShownIcons> shown;
};

TEST_F(IconGridTest, ADragOfLocalFilesHighlightsAFolderTileOrFramesTheGrid)
{
    LocalFolderShown local;
    ASSERT_TRUE(local.sub && local.f && local.g);
    StorageIconCollectionView& grid = local.grid();
    Dragging drag(grid, local.localFiles());

    // Over a folder tile: that tile, and no ring.
    drag.enter(local.onTile(local.sub));
    EXPECT_TRUE(drag.accepted);
    drag.move(local.onTile(local.sub));
    EXPECT_EQ(drag.action, Qt::CopyAction);
    EXPECT_EQ(grid.dropTargetItem(), local.sub);
    EXPECT_FALSE(grid.isDropTarget());
    EXPECT_TRUE(local.tileHighlighted(local.sub));
    EXPECT_FALSE(grid.focusRingView()->isVisible());
    EXPECT_FALSE(local.framed());

    // Over a file tile or empty space: the shown folder, framed; no tile lit.
    for (const QPoint at : {local.onTile(local.f), local.emptySpace()}) {
        drag.move(at);
        EXPECT_TRUE(drag.accepted);
        EXPECT_EQ(grid.dropTargetItem(), local.root);
        EXPECT_TRUE(grid.isDropTarget());
        EXPECT_TRUE(grid.focusRingView()->isVisible());
        EXPECT_TRUE(local.framed());
        for (const auto& item : {local.sub, local.f})
            EXPECT_FALSE(local.tileHighlighted(item));
    }

    // A click through the shown ring reaches the tile beneath.
    const QPoint inWindow = grid.viewport()->mapTo(&local.shown->window, local.onTile(local.g));
    QTest::mouseClick(local.shown->window.windowHandle(), Qt::LeftButton, {}, inWindow);
    EXPECT_EQ(local.shown->view->selectedItems(), Items{local.g});

    drag.leave();
    EXPECT_EQ(grid.dropTargetItem(), nullptr);
    EXPECT_FALSE(grid.focusRingView()->isVisible());
    EXPECT_FALSE(local.framed());
    EXPECT_FALSE(local.tileHighlighted(local.sub));
}

TEST_F(IconGridTest, ItemsOverTheirOwnFoldersSpaceAreRefusedAndLightNothing)
{
    LocalFolderShown local;
    StorageIconCollectionView& grid = local.grid();
    Dragging drag(grid, Items{local.f});
    drag.enter(local.emptySpace());
    drag.move(local.emptySpace());
    EXPECT_FALSE(drag.accepted);
    EXPECT_EQ(grid.dropTargetItem(), nullptr);
    EXPECT_FALSE(grid.focusRingView()->isVisible());
    EXPECT_FALSE(local.framed());
    // Onto the folder tile beside them they move, and the tile lights.
    drag.move(local.onTile(local.sub));
    EXPECT_TRUE(drag.accepted);
    EXPECT_EQ(drag.action, Qt::MoveAction);
    EXPECT_TRUE(local.tileHighlighted(local.sub));
    // Back over their own folder the tile goes dark again.
    drag.move(local.onTile(local.g));
    EXPECT_FALSE(drag.accepted);
    EXPECT_FALSE(local.tileHighlighted(local.sub));
}

TEST_F(IconGridTest, ADropGoesToTheAccessorAndClearsTheHighlight)
{
    LocalFolderShown local;
    StorageIconCollectionView& grid = local.grid();
    RecordingController& controller = local.shown->controller;

    struct Case {
        const char* name;
        std::unique_ptr<QMimeData> data;
        QPoint at;
        std::vector<std::string> calls;
        std::shared_ptr<StorageItem> target;
    };
    Case cases[] = {
        {"local files on a folder tile", local.localFiles(), local.onTile(local.sub), {"copyLocalFiles"}, local.sub},
        {"local files on a file tile", local.localFiles(), local.onTile(local.f), {"copyLocalFiles"}, local.root},
        {"a web address", std::unique_ptr<QMimeData>(makeMimeData({{PBOARD_TYPE_URL, {"https://example.com/a.txt"}}})),
         local.onTile(local.sub), {}, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.calls.clear();
        controller.dropTarget.reset();
        Dragging drag(grid, std::move(c.data));
        drag.enter(c.at);
        drag.move(c.at);
        drag.drop(c.at);
        EXPECT_EQ(drag.accepted, !c.calls.empty());
        EXPECT_EQ(controller.calls, c.calls);
        EXPECT_EQ(controller.dropTarget, c.target);
        EXPECT_EQ(grid.dropTargetItem(), nullptr);
        EXPECT_FALSE(grid.focusRingView()->isVisible());
        EXPECT_FALSE(local.tileHighlighted(local.sub));
    }
    EXPECT_EQ(controller.droppedPaths, std::vector<std::string>{local.elsewhere.filePath("in.bin").toStdString()});
}

}  // namespace
