// A storage that keeps its folders and files in memory, for tests of the code above
// the backends (the queue, copies, deletes, path resolution) and as the first
// storage of the contract suite.
//
// It behaves like a real backend: its requests do their work on the global queue
// (streams are read and written there, chunk by chunk) and complete on the main
// queue; downloads end their write stream (close, or cancel on failure and cancel)
// before completing; uploads never close their read stream. Its tree observers are
// shared by every item of one root and are told of uploads, folder creations,
// deletions and renames. Items are made by listings and by makeRoot(); they are
// main-thread objects, the store behind them is safe from any thread.
//
// Switches, for failure tests: fail the n-th chunk a download reads from the store
// or the n-th chunk an upload stores, slow every step down, hold every request until
// the test lets them go. Every execute, cancel and completion is recorded in call
// order ("upload /f/a.txt", "cancel upload /f/a.txt", "complete upload /f/a.txt").
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "storage/StorageItem.h"
#include "storage/StorageRequest.h"

namespace testsupport {

class MemoryStorageItem;

class MemoryStorage : public std::enable_shared_from_this<MemoryStorage> {
public:
    using Date = StorageItem::Date;

    static std::shared_ptr<MemoryStorage> make();

    // A new root item over the whole store ("/"), not yet listed. `name` is its name
    // and display name (an account's root is named after the account).
    std::shared_ptr<MemoryStorageItem> makeRoot(std::string name = "memory");

    // The store, for setting up and checking; paths are "/" + names. Parents are made
    // as needed. Any thread.
    void putFile(const std::string& path, StorageBytes data, std::optional<Date> date = std::nullopt);
    void putFolder(const std::string& path);
    std::optional<StorageBytes> file(const std::string& path) const;
    bool exists(const std::string& path) const;
    bool isFolder(const std::string& path) const;
    // The names directly inside a folder, in byte order; empty for a missing one.
    std::vector<std::string> names(const std::string& path) const;

    // The n-th chunk (1-based, counted from this call) that a download reads from the
    // store fails with the error.
    void failReadAt(int n, StorageError error = StorageError(StorageError::Code::networkError, "read failed"));
    // The n-th chunk (1-based, counted from this call) that an upload stores fails.
    void failWriteAt(int n, StorageError error = StorageError(StorageError::Code::networkError, "write failed"));
    // Every deletion of the path fails with the error.
    void failRemoveOf(const std::string& path, StorageError error);
    // Bytes per chunk of downloads and uploads (64 KiB at first).
    void setChunkSize(std::size_t size);
    // A pause before every request's work and every chunk.
    void setDelay(std::chrono::milliseconds delay);
    // While held, requests wait (on their worker) before they work; a cancel still
    // ends a waiting request.
    void hold();
    void release();

    // Every execute, cancel and completion so far, in call order.
    std::vector<std::string> calls() const;
    void clearCalls();

    // For the store's own requests.
    struct Node {
        bool folder = false;
        StorageBytes data;
        Date date;
        StoragePermission permission = StoragePermission::private_;
    };
    void record(std::string call);
    std::optional<StorageError> readChunk();
    std::optional<StorageError> writeChunk();
    std::size_t chunkSize() const;
    void pause() const;
    // Waits while held; false when `canceled` became true first.
    bool waitWhileHeld(const std::function<bool()>& canceled) const;
    std::optional<Node> node(const std::string& path) const;
    std::vector<std::pair<std::string, Node>> entries(const std::string& folder) const;
    std::optional<StorageError> storeFile(const std::string& folder, const std::string& name, StorageBytes data);
    std::optional<StorageError> makeFolder(const std::string& folder, const std::string& name);
    std::optional<StorageError> remove(const std::string& path, bool onlyWhenEmpty = false);
    std::optional<StorageError> rename(const std::string& path, const std::string& newName);
    std::optional<StorageError> setPermission(const std::string& path, StoragePermission permission);

private:
    MemoryStorage();
    void putFolderLocked(const std::string& path);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_released;
    std::map<std::string, Node> m_nodes;  // "" is the root
    std::vector<std::string> m_calls;
    int m_readCount = 0;
    int m_writeCount = 0;
    int m_failReadAt = 0;
    int m_failWriteAt = 0;
    std::optional<StorageError> m_readError;
    std::optional<StorageError> m_writeError;
    std::map<std::string, StorageError> m_removeFailures;
    std::size_t m_chunkSize = 64 * 1024;
    std::chrono::milliseconds m_delay{0};
    bool m_held = false;
};

// One folder or file of a MemoryStorage.
class MemoryStorageItem final : public StorageItem {
public:
    struct Observers;

    MemoryStorageItem(std::shared_ptr<MemoryStorage> storage, std::shared_ptr<Observers> observers,
                      std::weak_ptr<StorageItem> parent, std::string path, std::string name, bool folder,
                      std::optional<std::uint64_t> size, std::optional<Date> date);

    // "/" + names; "" for the root.
    const std::string& path() const { return m_path; }
    const std::shared_ptr<MemoryStorage>& storage() const { return m_storage; }

    bool isFolder() const override { return m_folder; }
    std::string name() const override { return m_name; }
    std::string displayName() const override { return m_name; }
    std::optional<std::uint64_t> size() const override { return m_size; }
    std::optional<Date> date() const override { return m_date; }
    std::shared_ptr<StorageItem> parent() const override { return m_parent.lock(); }
    std::optional<Children> children() const override { return m_children; }
    StorageItemState state() const override { return StorageItemState::normal; }
    std::optional<double> uploadProgress() const override { return std::nullopt; }
    std::optional<StoragePermission> permission() const override { return m_permission; }
    StorageCapability capabilities() const override { return {}; }
    bool canUpload() const override { return m_folder; }
    bool canCreateFolder() const override { return m_folder; }
    bool canDelete() const override { return !isRoot(); }
    bool canRename() const override { return !isRoot(); }
    std::optional<FolderOption> folderOption() const override { return std::nullopt; }
    void addDelegate(const std::shared_ptr<StorageItemDelegate>& delegate) override;
    void removeDelegate(const StorageItemDelegate* delegate) override;
    std::shared_ptr<StorageRequest> enumChildrenRequest() override;
    void clearChildren() override;
    std::shared_ptr<StorageRequest> downloadRequest(const std::optional<std::string>& relativePath,
                                                    std::shared_ptr<StorageWriteStream> stream,
                                                    const std::string& streamName, bool notifies) override;
    std::shared_ptr<StorageRequest> uploadRequest(std::shared_ptr<StorageReadStream> stream,
                                                  const std::string& streamName, const std::string& name,
                                                  bool notifies) override;
    std::shared_ptr<StorageRequest> createFolderRequest(
        const std::string& name, const std::optional<std::vector<FolderOption::Value>>& options) override;
    std::shared_ptr<StorageRequest> deleteRequest(bool notifies) override;
    // Recorded as "deleteIfEmpty <path>"; a folder with anything in it fails.
    std::shared_ptr<StorageRequest> deleteIfEmptyRequest(bool notifies) override;
    std::shared_ptr<StorageRequest> renameRequest(const std::string& newName) override;
    std::shared_ptr<StorageRequest> getPermissionRequest() override;
    std::shared_ptr<StorageRequest> setPermissionRequest(StoragePermission permission) override;
    std::string publicURL(bool secure) const override;

private:
    bool isRoot() const { return m_path.empty(); }
    std::shared_ptr<MemoryStorageItem> self();
    std::shared_ptr<MemoryStorageItem> makeChild(const std::string& name, const MemoryStorage::Node& node);
    // Puts the child in place of a same-named one, or at the end, when the children
    // are known, and tells the observers.
    void insertChild(const std::shared_ptr<MemoryStorageItem>& child);
    void removeChild(const std::string& name);

    const std::shared_ptr<MemoryStorage> m_storage;
    const std::shared_ptr<Observers> m_observers;
    const std::weak_ptr<StorageItem> m_parent;
    std::string m_path;
    std::string m_name;
    const bool m_folder;
    std::optional<std::uint64_t> m_size;
    std::optional<Date> m_date;
    std::optional<Children> m_children;
    std::optional<StoragePermission> m_permission;
};

}  // namespace testsupport
