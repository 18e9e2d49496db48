// What the application holds for one shown account while it runs: the account, its
// window connection (state, the windows and callers waiting for it, the root item),
// its request queue, the look of its storage windows, and the separate internal
// connection the history's background work uses. Also where one storage window of
// the account is to open.
//
// Owner: the application delegate's record list (std::shared_ptr); completions of a
// connection hold the record, so a record removed meanwhile still gets its answer.
// Threads: main thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/Account.h"
#include "storage/StorageError.h"

class StorageItem;
class StorageRequestQueue;
class StorageWindowState;

struct InitialPath {
    // The account's own initial folder, not a path a caller asked for.
    bool isInitialFolder = false;
    std::string path;

    bool operator==(const InitialPath&) const = default;
};

class AccountInfo {
public:
    using Date = std::chrono::system_clock::time_point;
    using InternalCompletion = std::function<void(std::shared_ptr<StorageItem>, std::optional<StorageError>)>;

    // At most this many requests of one account run at once, whatever its windows.
    static constexpr int PARALLEL_REQUESTS = 2;

    // Without a window state the record gets the default look, not the saved one.
    explicit AccountInfo(std::shared_ptr<Account> account, std::shared_ptr<StorageWindowState> windowState = nullptr);

    // Where a window for `path` opens: a given path as it stands, else the account's
    // initial folder with a leading "/"; none when that is empty (the root).
    std::optional<InitialPath> makeInitialPath(const std::optional<std::string>& path) const;

    const std::shared_ptr<Account> account;

    // The window connection.
    AccountState state = AccountState::disconnected;
    std::vector<InitialPath> initialPaths;
    std::vector<std::function<void(bool)>> completions;
    // Set exactly while connected.
    std::shared_ptr<StorageItem> storageItem;

    const std::shared_ptr<StorageRequestQueue> storageRequestQueue;
    const std::shared_ptr<StorageWindowState> windowState;

    // The internal connection; it shares nothing with the window connection.
    AccountState internalStorageState = AccountState::disconnected;
    std::vector<InternalCompletion> internalStorageCompletions;
    std::shared_ptr<StorageItem> internalStorageItem;
    // When the last internal connect answered; handing the item out again keeps it.
    std::optional<Date> internalStorageLastUseTime;
};
