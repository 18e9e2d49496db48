// Deletes one folder with everything below it, item by item: it lists the folder,
// deletes each file through its own delete request and each subfolder through a
// nested request, depth first, and the folder itself last. Stops at the first
// failure; what was deleted stays deleted. Used where the user asked for the folder
// to go, never by a move, which deletes only what it copied. A local link, given or
// met at any depth, goes as a link; what it points to is never touched.
//
// Only when empty (a rename's old folder, whose contents were just copied): each
// folder is removed by its only-when-empty delete, so whatever its listing did not
// show stays, and the request ends with that deletion's error.
//
// Ownership: owned by its caller or its parent request; it owns its child requests.
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "storage/StorageDeleteRequestBase.h"

class StorageItem;

class SingleFolderStorageDeleteRequest : public StorageDeleteRequestBase {
public:
    SingleFolderStorageDeleteRequest(std::shared_ptr<StorageItem> folderItem, bool notifies,
                                     bool onlyWhenEmpty = false);

    // The text of storageSingleFolderDeleteRequest; while listing with "(" + the
    // preparing text + ")"; while deleting the running deletion's title.
    std::string title() const override;
    // The mean of the deletions' progress; 0 before the folder was listed.
    double progress() const override;
    void execute(Completion completion) override;
    // Cancels the running listing or deletion and keeps the cancel, so that no later
    // step starts: a listing may run to its end regardless, and a deletion may have
    // done its work already.
    void cancel() override;

protected:
    virtual void deleteNext();

private:
    std::shared_ptr<SingleFolderStorageDeleteRequest> me();
    void runStep(std::shared_ptr<StorageRequest> request, std::function<void()> next);
    void makeDeleteRequests();

    const std::shared_ptr<StorageItem> m_folderItem;
    const bool m_notifies;
    const bool m_onlyWhenEmpty;
    std::optional<std::vector<std::shared_ptr<StorageRequest>>> m_deleteRequests;
    std::size_t m_deleteRequestsIndex = 0;
    bool m_canceled = false;
};
