// StorageWindowViewController's create-folder and rename sheets.
#include "storagewindow/CreateFolderViewController.h"
#include "storagewindow/RenameViewController.h"
#include "storagewindow/StorageWindowTitlebarAccessoryViewController.h"
#include "storagewindow/StorageWindowViewController.h"

void StorageWindowViewController::presentCreateFolderSheet(const std::shared_ptr<StorageItem>& folder)
{
    if (folder)
        (new CreateFolderViewController(folder))->presentAsSheet(this);
}

void StorageWindowViewController::presentRenameSheet(const std::shared_ptr<StorageItem>& item)
{
    if (item)
        (new RenameViewController(item))->presentAsSheet(this);
}
