// Copies, or moves, one folder with everything below it into a folder of any
// storage: it creates the folder at the destination, then copies the children one at
// a time, files through SingleFileStorageCopyRequest and subfolders through nested
// folder copies, depth first.
//
// A move never deletes what it did not copy. Each child move deletes its own source
// once copied; at the end the source folder is removed only when it is empty, so
// whatever the listing did not show (hidden entries, entries added since) stays with
// the folder, and the move ends with that deletion's error. On the local disk a
// folder reached through a symbolic link is copied but never emptied (its target is
// not ours to delete; the link itself goes), and a link back to a folder on the
// current descent ends the copy with an error instead of copying forever. A folder
// copied into itself or into anything below it is refused before anything is made.
//
// Ownership: owned by the queue or by its parent request; it owns its children.
// Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/StorageCopyRequestBase.h"
#include "storage/StorageItemIdentity.h"

class SingleFolderStorageCopyRequest : public StorageCopyRequestBase {
public:
    // `folderName` absent: the source folder's display name.
    SingleFolderStorageCopyRequest(std::shared_ptr<StorageItem> fromFolderItem,
                                   std::shared_ptr<StorageItem> toFolderItem, std::optional<std::string> folderName,
                                   std::weak_ptr<StorageCopyRequestDelegate> delegate, bool doNotConfirm, bool moves,
                                   bool notifies);

    // The text of storageMultiFileFolderCopyRequest; while preparing with "(" + the
    // preparing text + ")"; while copying the running child's title.
    std::string title() const override;
    // The mean of the children's progress; 0 before they exist.
    double progress() const override;
    void execute(Completion completion) override;

    // The folder that the destination's folder creation made, when the storage hands
    // it over (a rename): it is taken instead of a lookup among the children.
    void setFirstNewFolderItem(std::shared_ptr<StorageItem> item) { m_firstNewFolderItem = std::move(item); }

protected:
    // Cancels what runs, every child and the final deletion.
    void stopSteps() override;
    virtual void createDestinationFolder();
    virtual void copyNext();
    virtual void deleteSourceFolder();

private:
    std::shared_ptr<SingleFolderStorageCopyRequest> me();
    std::optional<StorageError> refusal() const;
    void listDestination();
    void findNewFolder();
    void makeChildRequests(const std::shared_ptr<StorageItem>& newFolder);
    void childCopied();
    // The local folders above this one, for a child: the descent so far and this one.
    void setDescent(std::vector<StorageItemIdentity::LocalIdentity> descent, bool insideLink);

    const std::shared_ptr<StorageItem> m_fromFolderItem;
    const std::shared_ptr<StorageItem> m_toFolderItem;
    const std::string m_folderName;
    const bool m_moves;
    const bool m_notifies;
    std::shared_ptr<StorageItem> m_firstNewFolderItem;
    std::optional<std::vector<std::shared_ptr<StorageCopyRequestBase>>> m_copyRequests;
    std::size_t m_copyRequestsIndex = 0;
    std::shared_ptr<StorageRequest> m_deleteFolderRequest;

    // Local only: the folders above this one on the way down, and whether one of them
    // was reached through a link.
    std::vector<StorageItemIdentity::LocalIdentity> m_descent;
    bool m_insideLink = false;
    bool m_isLink = false;
};
