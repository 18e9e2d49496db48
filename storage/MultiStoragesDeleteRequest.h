// Deletes the items a user removed in a storage window, named by internal paths so
// that one request may span several storages. Every path is resolved first, each
// item giving its own delete request as it is found; only then do the deletions run,
// one at a time, in the order of the reduced path list. A path that cannot be
// resolved ends the request before anything is deleted; the first failing deletion
// ends it, and what was deleted before stays deleted.
//
// A list that reduces to nothing (it named "/" or "") is refused: a delete of
// everything is never meant, and success after doing nothing would mislead.
//
// Ownership: owned by the account's request queue; holds the window's accessor and
// the roots of the resolved items. Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/MultiStoragesRequestSteps.h"
#include "storage/StorageDeleteRequestBase.h"

class InternalPathToStorageItemAccessor;
class StorageItem;

class MultiStoragesDeleteRequest : public StorageDeleteRequestBase, private MultiStoragesRequestSteps {
public:
    struct DeleteRequest {
        std::shared_ptr<StorageRequest> request;
        std::shared_ptr<StorageItem> root;  // keeps the resolved item's parents alive
    };

    MultiStoragesDeleteRequest(std::vector<std::string> paths,
                               std::shared_ptr<InternalPathToStorageItemAccessor> accessor, bool notifies);

    // The text of storageMultiFileFolderDeleteRequest over the path list text; while
    // resolving with "(" + the preparing text + ")"; while deleting the running
    // deletion's title.
    std::string title() const override;
    // The mean of every resolved deletion's progress, those not run included.
    double progress() const override;
    void execute(Completion completion) override;
    // Cancels the running deletion and the listing a resolution waits for.
    void cancel() override;

protected:
    virtual void prepare();
    virtual void resolveNext();
    virtual void deleteNext();
    // At most four path names joined with ","; "..." after them with four or more.
    virtual std::string pathListText() const;

private:
    std::shared_ptr<MultiStoragesDeleteRequest> me();
    std::shared_ptr<StorageRequest> stepsOwner() override { return shared_from_this(); }
    void endLater(std::optional<StorageError> error) override { completeLater(std::move(error)); }
    // Asks the item for its own delete request.
    void addResolved(std::shared_ptr<StorageItem> item, std::shared_ptr<StorageItem> root) override;
    bool canceled() const override { return m_canceled; }

    const bool m_notifies;
    // Read before each resolution and each deletion: between two steps nothing runs
    // that a cancel could stop.
    bool m_canceled = false;
    std::vector<DeleteRequest> m_deleteRequests;
    std::size_t m_deleteRequestsIndex = 0;
};
