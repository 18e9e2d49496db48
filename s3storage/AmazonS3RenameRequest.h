// Gives an S3 object or folder a new name inside its folder. S3 has no rename: an
// object is moved by a single-file copy under the new name (the copy deletes the old
// object), a folder is copied by a folder copy and the old folder then deleted item
// by item. It acts as the copies' overwrite delegate and never asks: a question is
// answered abort at once.
//
// Before anything is copied the parent's prefix is listed afresh (the tree's cache is
// left alone) and the name is checked against the cached children, the listed keys
// and the other running renames, so an object on the server that the cache does not
// show, or one another rename is making, is never overwritten. A folder's cache is
// cleared before its copy, so the copy lists it afresh, and the old folder is deleted
// only-when-empty: whatever the copy did not take stays under the old name and the
// rename fails.
//
// A new name that AmazonS3StorageItem::isValidNewName rejects ends with invalidPath
// before either of the tree's callbacks runs.
//
// Made by an object's or folder's renameRequest with the tree's rename callbacks.
// Executed directly by the rename sheet, not through the queue. Main thread only;
// the running sub-requests keep it alive until it has ended.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/StorageCopyRequestDelegate.h"
#include "storage/StorageRequest.h"

class S3Request;
class SingleFolderStorageCopyRequest;
class StorageItem;

class AmazonS3RenameRequest : public StorageRequest, public StorageCopyRequestDelegate {
public:
    using Execution = std::function<void(const std::shared_ptr<AmazonS3RenameRequest>&)>;
    using ItemCompletion =
        std::function<void(const std::shared_ptr<AmazonS3RenameRequest>&, const std::optional<StorageError>&)>;

    AmazonS3RenameRequest(std::shared_ptr<StorageItem> storageItem, std::string newName, Execution execution = {},
                          ItemCompletion completion = {});

    // The item's path, without a folder's trailing "/".
    std::string title() const override;
    // The copy's percent; with a folder delete the mean of the copy's and the delete's.
    double progress() const override;
    void execute(Completion completion) override;
    // Stops the running step; the steps after it never start.
    void cancel() override;

    // Answers abort, do not ask again, in a later turn of the main queue.
    void confirmOverwrite(const std::shared_ptr<StorageCopyRequestBase>& request, const std::string& name,
                          Answer answer) override;

    const std::string& newName() const { return m_newName; }
    // The folder copy, once execute built it: the tree hands it its new folder.
    const std::shared_ptr<SingleFolderStorageCopyRequest>& folderCopyRequest() const { return m_folderCopyRequest; }

private:
    std::shared_ptr<AmazonS3RenameRequest> me();
    // Lists the parent's prefix afresh, then checks the name.
    void listParent();
    void checkName(const std::vector<std::string>& listedNames);
    // Another running rename gives an item of this folder the same new name.
    bool anotherRenameTakesTheName() const;
    void copy();
    void deleteOldFolder();
    // Logs a failure and posts the tree's completion, then the caller's; once.
    void end(std::optional<StorageError> error);
    // The rename was cancelled between two steps.
    bool stopsHere();

    const std::shared_ptr<StorageItem> m_storageItem;
    const std::string m_newName;
    std::shared_ptr<StorageRequest> m_enumRequest;
    std::shared_ptr<StorageRequest> m_copyRequest;
    std::shared_ptr<StorageRequest> m_deleteRequest;
    std::shared_ptr<SingleFolderStorageCopyRequest> m_folderCopyRequest;
    Execution m_execution;
    ItemCompletion m_completion;

    // The fresh listing of the parent's prefix.
    std::shared_ptr<S3Request> m_listRequest;
    std::string m_startText;
    Completion m_callerCompletion;
    bool m_executed = false;
    // From execute to the end: cancel acts only meanwhile.
    bool m_running = false;
    bool m_canceled = false;
};
