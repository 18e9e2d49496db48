// StorageWindowViewController's selection rules, its commands on the selection and the
// context menu.
#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "account/Account.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/StorageItem.h"
#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"
#include "storagewindow/StorageWindowViewController.h"
#include "storagewindow/StorageWindowViewControllerAccessor.h"

StorageWindowViewController::Items StorageWindowViewController::selection() const
{
    const StorageView* view = shownView();
    if (!view)
        return {};
    Items items = view->selectedItems();
    // With nothing selected a view answers the folder it shows; no command acts on that.
    std::erase(items, m_currentStorageItem);
    return items;
}

std::optional<StorageWindowViewController::Items> StorageWindowViewController::selectedItems() const
{
    Items items = selection();
    std::erase_if(items, [](const auto& item) { return item->state() != StorageItemState::normal || !item->parent(); });
    if (items.empty())
        return std::nullopt;
    return items;
}

std::shared_ptr<StorageItem> StorageWindowViewController::selectedItem() const
{
    const Items items = selection();
    if (items.size() != 1 || !items.front()->parent())
        return nullptr;
    return items.front();
}

std::shared_ptr<StorageItem> StorageWindowViewController::targetFolder() const
{
    const Items items = selection();
    std::shared_ptr<StorageItem> candidate;
    if (items.empty())
        candidate = m_currentStorageItem;
    else if (items.size() == 1)
        candidate = items.front();
    return candidate && candidate->isFolder() ? candidate : nullptr;
}

std::shared_ptr<StorageItem> StorageWindowViewController::renameTarget() const
{
    const Items items = selection();
    if (items.size() != 1 || !items.front()->canRename())
        return nullptr;
    return items.front();
}

StorageWindowViewController::Items StorageWindowViewController::removeTargets() const
{
    Items items = selection();
    // All or nothing: one item that cannot go keeps every other one too.
    if (std::any_of(items.begin(), items.end(), [](const auto& item) { return !item->canDelete(); }))
        return {};
    return items;
}

void StorageWindowViewController::openSelected()
{
    const StorageView* view = shownView();
    if (!view || !view->isFocused())
        return;
    const Items items = selection();
    if (items.size() != 1)
        return;
    if (items.front()->isFolder())
        openFolder(items.front());
    else
        chooseDestinationAndDownload();
}

void StorageWindowViewController::showInformation()
{
    const auto item = selectedItem();
    if (item && m_accessor)
        m_accessor->showFileInformation(item, m_account);
}

void StorageWindowViewController::newFolder()
{
    const auto target = targetFolder();
    if (target && target->canCreateFolder())
        presentCreateFolderSheet(target);
}

void StorageWindowViewController::removeSelected()
{
    const Items targets = removeTargets();
    if (targets.empty())
        return;
    // The targets are fixed now: the selection may change while the question is open.
    QPointer<StorageWindowViewController> self(this);
    confirmRemove(targets, [self, targets](bool confirmed) {
        if (self && confirmed)
            self->removeItems(targets);
    });
}

void StorageWindowViewController::contextMenuRenameSelected()
{
    if (const auto target = renameTarget())
        presentRenameSheet(target);
}

QMenu* StorageWindowViewController::contextMenu()
{
    const auto text = [](StringID id) {
        return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
    };
    auto* menu = new QMenu();
    QPointer<StorageWindowViewController> self(this);
    const auto add = [&](const QString& title, void (StorageWindowViewController::*action)(), bool enabled) {
        QAction* item = menu->addAction(title);
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, [self, action] {
            if (self)
                (self.data()->*action)();
        });
    };

    const bool hasSelectedItems = selectedItems().has_value();
    const auto target = targetFolder();
    const bool canCreateFolder = target && target->canCreateFolder();
    const auto folderOption = canCreateFolder ? target->folderOption() : std::nullopt;
    const QString newFolderTitle =
        folderOption ? QString::fromStdString(folderOption->menuTitle) : text(StringID::newFolder);

    add(text(StringID::downloadToDesktop), &StorageWindowViewController::contextMenuDownloadToDesktopSelected,
        hasSelectedItems);
    add(text(StringID::download), &StorageWindowViewController::contextMenuDownloadSelected, hasSelectedItems);
    add(text(StringID::upload), &StorageWindowViewController::contextMenuUploadSelected, target && target->canUpload());
    menu->addSeparator();
    add(text(StringID::information), &StorageWindowViewController::contextMenuInformationSelected,
        selectedItem() != nullptr);
    menu->addSeparator();
    add(newFolderTitle, &StorageWindowViewController::contextMenuNewFolderSelected, canCreateFolder);
    add(text(StringID::rename), &StorageWindowViewController::contextMenuRenameSelected, renameTarget() != nullptr);
    add(text(StringID::copy), &StorageWindowViewController::contextMenuCopySelected, false);
    add(text(StringID::remove), &StorageWindowViewController::contextMenuRemoveSelected, !removeTargets().empty());
    return menu;
}
