// The saved look of one folder view for one visited folder (the list view's expanded
// folders and scroll position, the icon view's scroll position). The history keeps
// these without looking into them; each view casts back to its own kind.
//
// Shared (std::shared_ptr) between a history entry and whoever saved it; main thread.
#pragma once

class StorageViewState {
public:
    virtual ~StorageViewState() = default;

protected:
    StorageViewState() = default;
};
