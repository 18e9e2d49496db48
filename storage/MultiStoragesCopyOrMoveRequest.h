// Copies or moves a list of sources, local files or internal paths, into one folder:
// a storage folder item, or a local folder given by its path (a download). The
// destination is resolved first, then every source, before anything is copied; then
// one child per source runs, one after another: a SingleFileStorageCopyRequest for a
// file, a SingleFolderStorageCopyRequest for a folder. Each child asks about existing
// names itself; a do-not-ask answer spreads to the later children.
//
// A list that reduces to nothing (it named "/" or "") is refused rather than reported
// as done.
//
// Ownership: owned by the account's request queue; holds the accessor, the children
// and the roots of everything it resolved. Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/MultiStoragesRequestSteps.h"
#include "storage/StorageCopyRequestBase.h"

class InternalPathToStorageItemAccessor;

class MultiStoragesCopyOrMoveRequest : public StorageCopyRequestBase, private MultiStoragesRequestSteps {
public:
    struct CopyRequest {
        std::shared_ptr<StorageCopyRequestBase> request;
        std::shared_ptr<StorageItem> root;  // keeps the source's parents alive
        bool done = false;
    };

    // Into a storage folder.
    MultiStoragesCopyOrMoveRequest(std::vector<std::string> paths, bool fromLocalFiles,
                                   std::shared_ptr<StorageItem> toStorageItem,
                                   std::shared_ptr<InternalPathToStorageItemAccessor> accessor,
                                   std::weak_ptr<StorageCopyRequestDelegate> delegate, bool moves, bool notifies);
    // Into a local folder.
    MultiStoragesCopyOrMoveRequest(std::vector<std::string> paths, bool fromLocalFiles, std::string toLocalFolderPath,
                                   std::shared_ptr<InternalPathToStorageItemAccessor> accessor,
                                   std::weak_ptr<StorageCopyRequestDelegate> delegate, bool moves, bool notifies);

    // The text of storageMultiFileFolderCopyRequest over the path list text and the
    // destination; while preparing with "(" + the preparing text + ")"; while copying
    // the running child's title.
    std::string title() const override;
    // Per entry 100 when done, else the child's progress; the mean; 0 without entries.
    double progress() const override;
    void execute(Completion completion) override;

protected:
    // Cancels the running child, a resolution's listing and every child not done.
    void stopSteps() override;
    virtual void prepare();
    virtual void makeNextCopyRequest();
    virtual void executeNextCopyRequest();
    // At most four source names joined with ","; "..." after them with four or more.
    virtual std::string pathListText() const;

private:
    std::shared_ptr<MultiStoragesCopyOrMoveRequest> me();
    std::shared_ptr<StorageRequest> stepsOwner() override { return shared_from_this(); }
    void endLater(std::optional<StorageError> error) override { completeLater(std::move(error)); }
    // A folder copy for a folder, a file copy for a file, into the destination.
    void addResolved(std::shared_ptr<StorageItem> item, std::shared_ptr<StorageItem> root) override;
    bool canceled() const override { return isCanceled(); }

    const std::optional<std::string> m_toLocalFolderPath;
    std::shared_ptr<StorageItem> m_toStorageRootItem;
    std::shared_ptr<StorageItem> m_toStorageItem;
    const bool m_moves;
    const bool m_notifies;
    std::vector<CopyRequest> m_copyRequests;
    std::size_t m_copyRequestsIndex = 0;
};
