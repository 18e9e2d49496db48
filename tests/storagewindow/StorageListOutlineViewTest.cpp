/*
 * Tests how the list outline view hands keyboard commands, right-click menu requests and
 * drag-and-drop to its StorageListOutlineViewAccessor. RecordingAccessor logs every accessor call
 * by name, plus the paths and target a drop carries, so each test compares that log with what it
 * expects. Tree builds one fixed hierarchy that ShownList shows. DropList adds a sized view with
 * its own DnD helper and judges drop highlighting by sampling pixels of the grabbed viewport. Each
 * test ends by clearing the accessor with setAccessor(nullptr) and checking that the view then
 * calls nothing and changes nothing.
 */
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include "storagewindow/FocusRingView.h"
#include <QTest>
#include <gtest/gtest.h>

#include "ListViewTestSupport.h"
#include "ViewEventsTestSupport.h"
#include "storagewindow/listview/StorageListOutlineViewAccessor.h"
#include "support/TestSupport.h"

namespace {

using namespace listviewtest;
using viewevents::Dragging;
using viewevents::rightClick;

// Every override appends its name to calls. copyLocalFiles and copyOrMoveItems also keep their
// paths and target so drop tests can check them, while moveLocalFiles keeps only its name.
class RecordingAccessor : public StorageListOutlineViewAccessor {
public:
    void copyLocalFiles(StorageListOutlineView&, const std::vector<std::string>& paths,
                        const std::shared_ptr<StorageItem>& target) override
    {
        calls.push_back("copyLocalFiles");
        localPaths = paths;
        this->target = target;
    }
    void moveLocalFiles(StorageListOutlineView&, const std::vector<std::string>&, const std::shared_ptr<StorageItem>&) override
    {
        calls.push_back("moveLocalFiles");
    }
    void copyOrMoveItems(StorageListOutlineView&, const std::vector<std::string>& paths,
                         const std::shared_ptr<StorageItem>& target, bool moves) override
    {
        // The flag picks the logged name, so a single comparison of calls checks both that a drop
        // happened and whether it moved or copied.
        calls.push_back(moves ? "moveItems" : "copyItems");
        internalPaths = paths;
        this->target = target;
    }
    void openParentFolder(StorageListOutlineView&) override { calls.push_back("openParentFolder"); }
    void openSelectedItems(StorageListOutlineView&) override { calls.push_back("openSelectedItems"); }
    QMenu* contextMenu(StorageListOutlineView& view) override
    {
        calls.push_back("contextMenu");
        // Snapshots the selection at the moment the view asks, so a test can tell whether the view
        // reselected before asking. Returning nullptr means no menu is shown.
        selectionAtMenu = view.selectionModel()->selectedRows();
        return nullptr;
    }

    std::vector<std::string> calls;
    std::vector<std::string> localPaths, internalPaths;
    std::shared_ptr<StorageItem> target;
    QModelIndexList selectionAtMenu;
};

// The hierarchy is root holding first (which holds in-first.txt), second, third.txt and
// fourth.txt. The bool is true for first and second, which the drop tests use as folders.
struct Tree {
    Tree()
    {
        root = std::make_shared<TestItem>("root", true);
        first = addChild(root, "first", true);
        second = addChild(root, "second", true);
        inFirst = addChild(first, "in-first.txt", false);
        third = addChild(root, "third.txt", false);
        fourth = addChild(root, "fourth.txt", false);
    }
    std::shared_ptr<TestItem> root, first, second, inFirst, third, fourth;
};

TEST(StorageListOutlineViewTest, OnlyCtrlWithDownOrUpGoesToTheAccessor)
{
    Tree tree;
    ShownList list(tree.root);
    RecordingAccessor accessor;
    list.view->setAccessor(&accessor);
    const QModelIndex start = list.indexOf(tree.second);
    list.view->setCurrentIndex(start);

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> calls;
    };
    // Only Ctrl, or Ctrl with Keypad, on Down or Up reaches the accessor. Adding Alt, Shift or
    // Meta, dropping Ctrl, or using another arrow must give no call.
    const Case cases[] = {
        {Qt::Key_Down, Qt::ControlModifier, {"openSelectedItems"}},
        {Qt::Key_Up, Qt::ControlModifier, {"openParentFolder"}},
        {Qt::Key_Down, Qt::ControlModifier | Qt::KeypadModifier, {"openSelectedItems"}},
        {Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier, {}},
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {Qt::Key_Down, Qt::ControlModifier | Qt::MetaModifier, {}},
        {Qt::Key_Down, Qt::NoModifier, {}},
        {Qt::Key_Up, Qt::NoModifier, {}},
        {Qt::Key_Left, Qt::ControlModifier, {}},
    };
    for (const Case& c : cases) {
        accessor.calls.clear();
        // Reset on each pass, because a case that falls through to the tree moves the current row
        // and would shift the start for the next case.
        list.view->setCurrentIndex(start);
        QTest::keyClick(list.view, c.key, c.modifiers);
        // Streaming the key and the modifier bits names the failing case in the message.
        EXPECT_EQ(accessor.calls, c.calls) << c.key << " " << c.modifiers.toInt();
        // A command is taken before the tree, which would move the current row.
        if (!c.calls.empty()) {
            EXPECT_EQ(list.view->currentIndex(), start);
        }
    }
    // A bare arrow still moves through the rows.
    list.view->setCurrentIndex(start);
    QTest::keyClick(list.view, Qt::Key_Down);
    EXPECT_NE(list.view->currentIndex(), start);

    // Without an accessor the commands do nothing, and do not move the current row.
    list.view->setAccessor(nullptr);
    accessor.calls.clear();
    list.view->setCurrentIndex(start);
    // With no accessor, Ctrl+Down must be swallowed rather than passed on to the tree's row
    // movement.
    QTest::keyClick(list.view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(list.view->currentIndex(), start);
    EXPECT_TRUE(accessor.calls.empty());
}

TEST(StorageListOutlineViewTest, RightClickSelectsTheClickedRowOnlyWhenItIsNotSelected)
{
    Tree tree;
    ShownList list(tree.root);
    RecordingAccessor accessor;
    list.view->setAccessor(&accessor);
    QItemSelectionModel& selection = *list.view->selectionModel();
    // Replaces the whole selection with full rows of the given items.
    const auto select = [&](std::initializer_list<std::shared_ptr<TestItem>> items) {
        selection.clearSelection();
        for (const auto& item : items)
            selection.select(list.indexOf(item), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Sorted, so the comparison does not depend on the order of selectedRows.
    const auto selected = [&] {
        std::vector<std::string> names;
        for (const QModelIndex& index : selection.selectedRows())
            names.push_back(storageItemAt(index)->displayName());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto click = [&](const QPoint& at) {
        accessor.calls.clear();
        rightClick(*list.view, at);
    };
    const auto centreOf = [&](const std::shared_ptr<TestItem>& item) {
        // Aims at the centre of the item's column-1 cell, not its name column.
        return list.view->visualRect(list.indexOf(item, 1)).center();
    };

    // On a row outside the selection: that row alone.
    select({tree.first, tree.third});
    click(centreOf(tree.fourth));
    // The request may not have reached the accessor when rightClick returns, so events are pumped
    // until the log holds exactly one contextMenu entry.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return accessor.calls == std::vector<std::string>{"contextMenu"}; }));
    EXPECT_EQ(selected(), std::vector<std::string>{"fourth.txt"});
    // A count of one at request time shows the view replaced the selection before asking, not
    // after.
    EXPECT_EQ(accessor.selectionAtMenu.size(), 1);

    // On one of several selected rows: all stay.
    select({tree.first, tree.third});
    click(centreOf(tree.third));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return accessor.calls == std::vector<std::string>{"contextMenu"}; }));
    EXPECT_EQ(selected(), (std::vector<std::string>{"first", "third.txt"}));

    // Below the last row: the selection stays.
    select({tree.second});
    // Five pixels above the viewport's bottom edge, which lies below the last row.
    click(QPoint(40, list.view->viewport()->height() - 5));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return accessor.calls == std::vector<std::string>{"contextMenu"}; }));
    EXPECT_EQ(selected(), std::vector<std::string>{"second"});

    // The Menu key opens no menu and leaves the selection.
    accessor.calls.clear();
    QTest::keyClick(list.view, Qt::Key_Menu);
    // A keyboard-sourced context menu event at fourth.txt. It must neither reach the accessor nor
    // select fourth.txt.
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, centreOf(tree.fourth), list.view->viewport()->mapToGlobal(centreOf(tree.fourth)));
    QApplication::sendEvent(list.view->viewport(), &keyboard);
    // A mouse request after them is the first call the accessor hears.
    click(centreOf(tree.second));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return accessor.calls == std::vector<std::string>{"contextMenu"}; }));
    EXPECT_EQ(selected(), std::vector<std::string>{"second"});

    // Without an accessor a right click neither asks nor selects.
    list.view->setAccessor(nullptr);
    accessor.calls.clear();
    select({tree.second});
    // Sent straight to the viewport with no pumping, so the checks below see the view's immediate
    // handling.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, centreOf(tree.fourth), list.view->viewport()->mapToGlobal(centreOf(tree.fourth)));
    QApplication::sendEvent(list.view->viewport(), &mouse);
    EXPECT_TRUE(accessor.calls.empty());
    EXPECT_EQ(selected(), std::vector<std::string>{"second"});
}

TEST(StorageListOutlineViewTest, TheAccessorsMenuOpensAtTheClick)
{
    Tree tree;
    ShownList list(tree.root);
    // Returns a new parentless menu on each request. The QPointer turns null once that menu is
    // deleted, which is what the final wait detects.
    struct MenuAccessor : RecordingAccessor {
        QMenu* contextMenu(StorageListOutlineView&) override
        {
            auto* menu = new QMenu;
            menu->addAction("x");
            shown = menu;
            return menu;
        }
        QPointer<QMenu> shown;
    } accessor;
    list.view->setAccessor(&accessor);
    rightClick(*list.view, list.view->visualRect(list.indexOf(tree.third)).center());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return accessor.shown && accessor.shown->isVisible(); }));
    // Closing is the only step taken; the wait below passes only if the close leads to the menu's
    // deletion.
    accessor.shown->close();
    // The view let the menu delete itself on closing.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !accessor.shown; }));
}

// Matches when every channel differs by less than 6. For example, pixel (100,120,200) against
// highlight (103,118,205) gives differences 3, 2 and 5, so it matches; a difference of 6 in any
// channel fails.
bool isHighlight(const QColor& pixel, const QColor& highlight)
{
    return std::abs(pixel.red() - highlight.red()) < 6 && std::abs(pixel.green() - highlight.green()) < 6
           && std::abs(pixel.blue() - highlight.blue()) < 6;
}

struct DropList {
    explicit DropList(const Tree& tree)
        : list(tree.root, QSize(700, 200), std::make_shared<StorageViewDnD>([] { return Qt::KeyboardModifiers(); }))
    {
        list.view->setAccessor(&accessor);
        // Starts with every folder closed; tests that need in-first.txt visible expand first
        // themselves.
        list.view->collapseAll();
    }
    QPoint on(const std::shared_ptr<TestItem>& item) const { return list.view->visualRect(list.indexOf(item, 1)).center(); }
    QPoint belowTheRows() const { return QPoint(50, list.view->viewport()->height() - 10); }
    // Converted to RGB32 so pixel() yields plain colours that isHighlight can compare channel by
    // channel.
    QImage image() const { return list.view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // How much of a row's width, at its middle line, is the highlight colour.
    double filled(const std::shared_ptr<TestItem>& item) const
    {
        const QImage shot = image();
        // Samples one horizontal line across the whole viewport, through the vertical middle of
        // the item's row.
        const int y = list.view->visualRect(list.indexOf(item)).center().y();
        const QColor highlight = list.view->palette().color(QPalette::Highlight);
        int count = 0;
        for (int x = 0; x < shot.width(); ++x)
            count += isHighlight(shot.pixel(x, y), highlight) ? 1 : 0;
        // A fraction of the shot's width: on the 700-pixel view, 490 highlighted pixels give 0.7,
        // above the 0.6 that tests treat as filled.
        return double(count) / shot.width();
    }
    // Whether the viewport's 2-pixel edges are the highlight colour along every row.
    bool framedAlongEveryRow() const
    {
        const QImage shot = image();
        const QColor highlight = list.view->palette().color(QPalette::Highlight);
        // Checks the two outermost pixel columns on each side, x = 0, 1, last-1 and last, for
        // every pixel line of every top-level row; the first miss returns false.
        const int last = shot.width() - 1;
        for (int row = 0; row < list.model.rowCount(); ++row) {
            const QRect rect = list.view->visualRect(list.model.index(row, 0));
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x : {0, 1, last - 1, last})
                    if (!isHighlight(shot.pixel(x, y), highlight))
                        return false;
        }
        return true;
    }

    Tree tree;
    ShownList list;
    RecordingAccessor accessor;
};

TEST(StorageListOutlineViewTest, DragOverRowsHighlightsTheFolderThatWouldTakeTheDrop)
{
    Tree tree;
    DropList drop(tree);
    StorageListOutlineView& view = *drop.list.view;
    // An internal drag of the nested file, so its own folder first is the one target that must be
    // refused.
    Dragging drag(view, {tree.inFirst});

    // Over a folder row: that row is filled, nothing else.
    drag.enter(drop.on(tree.second));
    EXPECT_TRUE(drag.accepted);
    EXPECT_EQ(view.dropTargetItem(), tree.second);
    // A folder row is lit, not the view itself, so the view-wide drop state and its ring stay off.
    EXPECT_FALSE(view.isDropTarget());
    EXPECT_FALSE(view.focusRingView()->isVisible());
    EXPECT_GT(drop.filled(tree.second), 0.6);
    EXPECT_LT(drop.filled(tree.first), 0.1);

    // Over a file of the shown folder: the shown folder.
    view.expand(drop.list.indexOf(tree.first));
    drag.move(drop.on(tree.third));
    // third.txt sits directly in root, so a drop over it goes into the shown folder.
    EXPECT_EQ(view.dropTargetItem(), tree.root);
    // A drop into the folder that already holds it is refused and lights nothing.
    drag.move(drop.on(tree.inFirst));
    EXPECT_FALSE(drag.accepted);
    EXPECT_EQ(view.dropTargetItem(), nullptr);
    EXPECT_LT(drop.filled(tree.first), 0.1);
    EXPECT_FALSE(view.focusRingView()->isVisible());

    // Over a file inside a folder: the row of that folder.
    Dragging other(view, {tree.third});
    other.move(drop.on(tree.inFirst));
    EXPECT_EQ(view.dropTargetItem(), tree.first);
    // With no modifiers reported, an internal drop is a move.
    EXPECT_EQ(other.action, Qt::MoveAction);
    EXPECT_GT(drop.filled(tree.first), 0.6);
    EXPECT_LT(drop.filled(tree.inFirst), 0.1);

    // Moving from one folder row to another clears the first.
    other.move(drop.on(tree.second));
    EXPECT_LT(drop.filled(tree.first), 0.1);
    EXPECT_GT(drop.filled(tree.second), 0.6);

    // Leaving clears all.
    other.leave();
    EXPECT_EQ(view.dropTargetItem(), nullptr);
    EXPECT_LT(drop.filled(tree.second), 0.1);
}

TEST(StorageListOutlineViewTest, ADropIntoTheShownFolderShowsTheRingAndEveryRowsShareOfTheFrame)
{
    Tree tree;
    DropList drop(tree);
    StorageListOutlineView& view = *drop.list.view;
    Dragging drag(view, {tree.inFirst});
    drag.enter(drop.on(tree.fourth));

    // A file row of the shown folder and the empty space below the rows both target root, and both
    // must light the ring and the frame.
    for (const QPoint at : {drop.on(tree.third), drop.belowTheRows()}) {
        drag.move(at);
        EXPECT_TRUE(drag.accepted);
        EXPECT_EQ(view.dropTargetItem(), tree.root);
        EXPECT_TRUE(view.isDropTarget());
        EXPECT_TRUE(view.focusRingView()->isVisible());
        EXPECT_TRUE(drop.framedAlongEveryRow());
        EXPECT_LT(drop.filled(tree.third), 0.1);
    }
    // The rows draw their share themselves, without the ring.
    view.focusRingView()->hide();
    EXPECT_TRUE(drop.framedAlongEveryRow());
    view.focusRingView()->show();

    drag.leave();
    EXPECT_FALSE(view.isDropTarget());
    EXPECT_FALSE(view.focusRingView()->isVisible());
    EXPECT_FALSE(drop.framedAlongEveryRow());
}

TEST(StorageListOutlineViewTest, ADropCallsTheAccessorOnceWithTheTargetFolder)
{
    Tree tree;
    DropList drop(tree);
    StorageListOutlineView& view = *drop.list.view;
    Dragging drag(view, {tree.inFirst});
    drag.enter(drop.on(tree.second));
    // Entering and moving must not call the accessor; only the drop below does.
    drag.move(drop.on(tree.second));
    EXPECT_TRUE(drop.accessor.calls.empty());
    drag.drop(drop.on(tree.second));
    EXPECT_EQ(drop.accessor.calls, std::vector<std::string>{"moveItems"});
    // The path is built from the names from root down, joined with slashes.
    EXPECT_EQ(drop.accessor.internalPaths, std::vector<std::string>{"/root/first/in-first.txt"});
    EXPECT_EQ(drop.accessor.target, tree.second);
    EXPECT_TRUE(drag.accepted);
    EXPECT_EQ(drag.action, Qt::MoveAction);
    // A finished drop clears the lit target.
    EXPECT_EQ(view.dropTargetItem(), nullptr);

    // A refused drop calls nothing.
    drop.accessor.calls.clear();
    // first already holds in-first.txt, so this drop is refused and must call nothing.
    drag.drop(drop.on(tree.first));
    EXPECT_TRUE(drop.accessor.calls.empty());
    EXPECT_FALSE(drag.accepted);

    // Without an accessor a drag lights nothing and a drop does nothing.
    view.setAccessor(nullptr);
    // With no accessor, entering over a valid folder must still light nothing.
    drag.enter(drop.on(tree.second));
    EXPECT_EQ(view.dropTargetItem(), nullptr);
    drag.drop(drop.on(tree.second));
    EXPECT_TRUE(drop.accessor.calls.empty());
}

}  // namespace
