#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include "ListViewTestSupport.h"
#include "storagewindow/listview/StorageListOutlineViewAccessor.h"
#include "support/TestSupport.h"

namespace {

using namespace listviewtest;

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
        calls.push_back(moves ? "moveItems" : "copyItems");
        internalPaths = paths;
        this->target = target;
    }
    void openParentFolder(StorageListOutlineView&) override { calls.push_back("openParentFolder"); }
    void openSelectedItems(StorageListOutlineView&) override { calls.push_back("openSelectedItems"); }
    QMenu* contextMenu(StorageListOutlineView& view) override
    {
        calls.push_back("contextMenu");
        selectionAtMenu = view.selectionModel()->selectedRows();
        return nullptr;
    }

    std::vector<std::string> calls;
    std::vector<std::string> localPaths, internalPaths;
    std::shared_ptr<StorageItem> target;
    QModelIndexList selectionAtMenu;
};

// A right click as the platform delivers it: the press and release, which leave the
// selection to the menu's rule, then the context-menu request.
void rightClick(StorageListOutlineView& view, const QPoint& at)
{
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &request);
}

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
        list.view->setCurrentIndex(start);
        QTest::keyClick(list.view, c.key, c.modifiers);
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
    const auto select = [&](std::initializer_list<std::shared_ptr<TestItem>> items) {
        selection.clearSelection();
        for (const auto& item : items)
            selection.select(list.indexOf(item), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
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
        return list.view->visualRect(list.indexOf(item, 1)).center();
    };

    // On a row outside the selection: that row alone.
    select({tree.first, tree.third});
    click(centreOf(tree.fourth));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return accessor.calls == std::vector<std::string>{"contextMenu"}; }));
    EXPECT_EQ(selected(), std::vector<std::string>{"fourth.txt"});
    EXPECT_EQ(accessor.selectionAtMenu.size(), 1);

    // On one of several selected rows: all stay.
    select({tree.first, tree.third});
    click(centreOf(tree.third));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return accessor.calls == std::vector<std::string>{"contextMenu"}; }));
    EXPECT_EQ(selected(), (std::vector<std::string>{"first", "third.txt"}));

    // Below the last row: the selection stays.
    select({tree.second});
    click(QPoint(40, list.view->viewport()->height() - 5));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return accessor.calls == std::vector<std::string>{"contextMenu"}; }));
    EXPECT_EQ(selected(), std::vector<std::string>{"second"});

    // The Menu key opens no menu and leaves the selection.
    accessor.calls.clear();
    QTest::keyClick(list.view, Qt::Key_Menu);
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
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, centreOf(tree.fourth), list.view->viewport()->mapToGlobal(centreOf(tree.fourth)));
    QApplication::sendEvent(list.view->viewport(), &mouse);
    EXPECT_TRUE(accessor.calls.empty());
    EXPECT_EQ(selected(), std::vector<std::string>{"second"});
}

TEST(StorageListOutlineViewTest, TheAccessorsMenuOpensAtTheClick)
{
    Tree tree;
    ShownList list(tree.root);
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
    accessor.shown->close();
    // The view let the menu delete itself on closing.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !accessor.shown; }));
}

}  // namespace
