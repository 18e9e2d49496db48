// Copies, or moves, one file from any storage into a folder of any storage. The
// source's download writes into a ProxyStream while the destination's upload reads
// from it, both running at once, so the file never sits whole in memory. A move
// deletes the source once both sides succeeded. The result is the upload's error,
// else the download's, else the delete's; but an upload canceled only because the
// download failed the pipe gives the download's error, so a dropped connection is no
// cancel the user never made.
//
// A copy whose destination is the source itself (same storage, same file) ends with
// an error before anything runs: the upload would write over the file it reads, and a
// move would then delete the only copy.
//
// Ownership: owned by the queue or the parent request that runs it; holds the root of
// a destination it resolved from a path, since items hold their parents weakly.
// Threads: main thread only; the sub-requests work on their own queues and meet in
// the pipe.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "storage/ProxyStream.h"
#include "storage/StorageCopyRequestBase.h"

class InternalPathToStorageItem;
class InternalPathToStorageItemAccessor;

class SingleFileStorageCopyRequest : public StorageCopyRequestBase {
public:
    using ProxyStream = ::ProxyStream;

    // Into a folder item. `fileName` absent: the source's display name.
    SingleFileStorageCopyRequest(std::shared_ptr<StorageItem> fromFileItem, std::shared_ptr<StorageItem> toFolderItem,
                                 std::optional<std::string> fileName,
                                 std::weak_ptr<StorageCopyRequestDelegate> delegate, bool doNotConfirm, bool moves,
                                 bool notifies);
    // Into a local folder given by its path, resolved when the request runs.
    SingleFileStorageCopyRequest(std::shared_ptr<StorageItem> fromFileItem, std::string toFolderPath,
                                 std::shared_ptr<InternalPathToStorageItemAccessor> accessor,
                                 std::optional<std::string> fileName,
                                 std::weak_ptr<StorageCopyRequestDelegate> delegate, bool doNotConfirm, bool moves,
                                 bool notifies);

    // The text of storageSingleFileCopyRequest with the source's and the destination's
    // paths (the local path as given), each without a trailing "/".
    std::string title() const override;
    // 100 once the upload completed, else the upload's progress, 0 before it exists.
    double progress() const override;
    void execute(Completion completion) override;

protected:
    // Stops what runs: the listing, the resolution, the transfer (the pipe fails) or
    // the delete. A move canceled during a transfer that still succeeded keeps its
    // source.
    void stopSteps() override;
    virtual void resolveToFolderItem();
    virtual void prepareCopy();
    virtual void startCopy();
    virtual void finishCopy();
    // Hands the result to the completion through the main queue.
    virtual void complete();
    using StorageCopyRequestBase::complete;

    void transferDidComplete(bool isDownload, std::optional<StorageError> error);

private:
    std::string fileName() const;
    bool copiesOntoItself() const;

    std::optional<std::string> m_toFolderPath;
    std::shared_ptr<StorageItem> m_toFolderRootItem;
    std::shared_ptr<InternalPathToStorageItemAccessor> m_accessor;
    const std::shared_ptr<StorageItem> m_fromFileItem;
    std::shared_ptr<StorageItem> m_toFolderItem;
    const std::optional<std::string> m_fileName;
    const bool m_moves;
    const bool m_notifies;
    std::shared_ptr<InternalPathToStorageItem> m_internalPathToStorageItem;
    std::shared_ptr<ProxyStream> m_proxyStream;
    std::shared_ptr<StorageRequest> m_downloadRequest;
    std::shared_ptr<StorageRequest> m_uploadRequest;
    std::shared_ptr<StorageRequest> m_deleteStorageRequest;
    bool m_completedDownload = false;
    bool m_completedUpload = false;
    std::optional<StorageError> m_downloadStorageError;
    std::optional<StorageError> m_uploadStorageError;
    std::optional<StorageError> m_deleteStorageError;
};
