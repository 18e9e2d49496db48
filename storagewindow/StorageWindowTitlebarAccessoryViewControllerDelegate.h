// What the title-bar controls ask of the window's controller; each requirement gets
// the asking title bar first. Implemented by StorageWindowViewController, which lives
// as long as the title bar (both belong to one window). Main thread only.
#pragma once

#include "storagewindow/StorageViewType.h"

class QMenu;
class StorageWindowTitlebarAccessoryViewController;

class StorageWindowTitlebarAccessoryViewControllerDelegate {
public:
    using Sender = StorageWindowTitlebarAccessoryViewController;

    virtual ~StorageWindowTitlebarAccessoryViewControllerDelegate() = default;

    // The order to tick in the sort menu.
    virtual StorageViewSortOrder sortOrder(Sender& sender) = 0;
    virtual void goBack(Sender& sender) = 0;
    virtual void goForward(Sender& sender) = 0;
    virtual void changeViewType(Sender& sender, StorageViewType type) = 0;
    virtual void changeSortOrder(Sender& sender, StorageViewSortOrder order) = 0;
    virtual void refresh(Sender& sender) = 0;
    // `index` is the chosen item of the account pop-up, an index into the window's accounts.
    virtual void changeAccount(Sender& sender, int index) = 0;
    // A new menu of the window's commands (the caller owns it), or null.
    virtual QMenu* actionMenu(Sender& sender) = 0;
};
