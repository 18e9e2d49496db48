// What the icon view's tests share: a recording controller (the view's delegate and
// accessor), English texts, and an icon view made by the factory in its own active
// window with a tester on its model.
#pragma once

#include <QAbstractItemModelTester>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "lib/SystemInfos.h"
#include "storage/StorageItem.h"
#include "storagewindow/StorageViewAccessor.h"
#include "storagewindow/StorageViewDelegate.h"
#include "storagewindow/StorageViewCellProgressIndicator.h"
#include "storagewindow/StorageViewFactory.h"
#include "storagewindow/iconview/StorageIconCollectionView.h"
#include "storagewindow/iconview/StorageIconCollectionViewItemView.h"
#include "storagewindow/iconview/StorageIconView.h"
#include "storagewindow/iconview/StorageIconViewModel.h"

namespace iconviewtest {

using Tile = StorageIconCollectionViewItemView;

class RecordingController : public StorageViewDelegate, public StorageViewAccessor {
public:
    void openItem(StorageView*, const std::shared_ptr<StorageItem>& item) override { opened.push_back(item); }
    void showError(const StorageError&, std::function<void()>) override {}
    void downloadItems(const Items&, const std::string&) override {}
    void copyLocalFiles(const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& target) override
    {
        calls.push_back("copyLocalFiles");
        droppedPaths = paths;
        dropTarget = target;
    }
    void copyOrMoveItems(const std::vector<std::string>& paths, const std::shared_ptr<StorageItem>& target,
                         bool moves) override
    {
        calls.push_back(moves ? "moveItems" : "copyItems");
        droppedPaths = paths;
        dropTarget = target;
    }
    void confirmRemove(const Items&, std::function<void(bool)>) override {}
    void removeItems(const Items&) override {}
    void openParentFolder() override { calls.push_back("openParentFolder"); }
    // Records the selection the menu would act on; a menu only when `menus` is set.
    QMenu* contextMenu(StorageView* view) override
    {
        calls.push_back("contextMenu");
        selectionAtMenu = view->selectedItems();
        if (!menus)
            return nullptr;
        auto* menu = new QMenu;
        menu->addAction("x");
        shownMenu = menu;
        return menu;
    }

    std::vector<std::shared_ptr<StorageItem>> opened;
    std::vector<std::string> calls;
    std::vector<std::string> droppedPaths;
    std::shared_ptr<StorageItem> dropTarget;
    Items selectionAtMenu;
    bool menus = false;
    QPointer<QMenu> shownMenu;
};

// Texts and their widths are English ones.
class IconViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedLanguage = SystemInfos::effectiveLanguage();
        SystemInfos::setLanguage(Language::en);
    }
    void TearDown() override { SystemInfos::setLanguage(m_savedLanguage); }

private:
    Language m_savedLanguage = Language::en;
};

// An icon view made by the factory in its own active window, showing `root`, with
// the grid focused and a tester on its model.
struct ShownIcons {
    explicit ShownIcons(const std::shared_ptr<StorageItem>& root, QSize size = QSize(480, 300))
    {
        window.resize(size);
        view = static_cast<StorageIconView*>(
            StorageViewFactory::make(StorageViewType::icon, &window, &controller, &controller));
        view->setGeometry(QRect(QPoint(), size));
        tester = std::make_unique<QAbstractItemModelTester>(view->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        view->setRootItem(root);
        window.show();
        window.activateWindow();
        grid()->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        layout();
    }

    StorageIconCollectionView* grid() const { return view->collectionView(); }
    void layout() const { grid()->doItemsLayout(); }
    int rowOf(const std::shared_ptr<StorageItem>& item) const { return view->model()->rowOf(item.get()); }
    QRect tileRect(const std::shared_ptr<StorageItem>& item) const
    {
        return grid()->visualRect(view->model()->index(rowOf(item)));
    }
    Tile tile(const std::shared_ptr<StorageItem>& item) const { return grid()->tile(view->model()->index(rowOf(item))); }
    StorageViewCellProgressIndicator* uploadBar(const std::shared_ptr<StorageItem>& item) const
    {
        return grid()->uploadProgressIndicator(rowOf(item));
    }
    QWidget* spinner(const std::shared_ptr<StorageItem>& item) const
    {
        return grid()->folderProgressIndicator(rowOf(item));
    }
    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> names;
        for (const auto& item : view->model()->items())
            names.push_back(item->displayName());
        return names;
    }
    QImage render() const
    {
        layout();
        return grid()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    void click(const std::shared_ptr<StorageItem>& item, QPoint inTile, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, modifiers, tileRect(item).topLeft() + inTile);
    }

    RecordingController controller;
    QWidget window;
    StorageIconView* view = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

}  // namespace iconviewtest
