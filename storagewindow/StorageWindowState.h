// One account's saved storage-window look: the view kind and the sort order its
// windows use. One object per account, shared (std::shared_ptr) by the account's
// record in the application and every storage window of the account; the window
// controller reads it when a window shows its first account and writes it when the
// user changes the look. Main thread only.
#pragma once

#include "storagewindow/StorageViewType.h"

class StorageWindowState {
public:
    StorageViewType type = StorageViewType::list;
    StorageViewSortOrder sort = StorageViewSortOrder::none;
};
