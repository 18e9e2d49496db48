/*
 * Holds an in-memory storage for tests. MemoryStorage maps slash-joined paths to nodes (the root
 * is the empty path; its children are "/a", "/a/b" and so on) under one mutex. It also records
 * calls and can fail the nth chunk read or write, slow each chunk, or hold requests until
 * released. MemoryStorageItem is the item tree over it: each operation builds a MemoryRequest
 * whose work touches the map on the global queue and whose finish, on the main queue, updates the
 * cached children and tells the tree's shared observers. Children are known only once a listing
 * request has finished, and later changes reach them only through those finish steps.
 */
#include "support/MemoryStorage.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/Dispatch.h"
#include "storage/InvalidStorageRequest.h"
#include "storage/StorageItemDelegate.h"
#include "storage/StorageReadStream.h"
#include "storage/StorageWriteStream.h"

namespace testsupport {

namespace {

using Code = StorageError::Code;

// Example: "/a/b" gives "/a", and "/a" gives "", the root's key. A path with no slash also gives
// "".
std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Shows the root as "/" in the recorded calls, as in "list /".
std::string shown(const std::string& path)
{
    return path.empty() ? "/" : path;
}

bool validName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

StorageError invalidName()
{
    return StorageError(Code::fileCreationError, "invalid name");
}

// One request of the store: `work` runs on the global queue, `finish` on the main
// queue before the completion. Both see whether the request was canceled.
class MemoryRequest final : public StorageRequest {
public:
    using Work = std::function<std::optional<StorageError>(MemoryRequest&)>;
    using Finish = std::function<void(const std::optional<StorageError>&)>;

    // A transfer's work runs even when canceled before it began, so that it ends its
    // stream; other work is skipped then.
    MemoryRequest(std::shared_ptr<MemoryStorage> storage, std::string call, Work work, Finish finish,
                  bool transfer = false)
        : m_storage(std::move(storage)),
          m_call(std::move(call)),
          m_work(std::move(work)),
          m_finish(std::move(finish)),
          m_transfer(transfer)
    {
    }

    // The call string doubles as the title, for example "download /a/b".
    std::string title() const override { return m_call; }
    double progress() const override { return m_progress.load(); }

    // Runs at most once. The call is recorded at once on the calling thread, so calls() lists
    // requests in the order they started. The queued blocks capture self, which keeps the request
    // alive until its completion has run. On the global queue the request first waits while the
    // storage is held; if it was not canceled meanwhile, it sleeps the delay once before its work.
    void execute(Completion completion) override
    {
        if (m_executed)
            return;
        m_executed = true;
        m_completion = std::move(completion);
        m_storage->record(m_call);
        auto self = std::static_pointer_cast<MemoryRequest>(shared_from_this());
        platform::DispatchQueue::global()->async([self] {
            if (self->m_storage->waitWhileHeld([&] { return self->canceled(); }))
                self->m_storage->pause();
            // A canceled non-transfer request skips its work and fails with canceled. A transfer
            // still runs its work, so the work ends its own stream. A non-transfer request
            // canceled after this check completes with its work's own result.
            const auto error = self->canceled() && !self->m_transfer ? StorageError(Code::canceled, "")
                                                                     : self->m_work(*self);
            // Progress becomes 100 only on success; a failed transfer keeps the last progress its
            // work set.
            if (!error)
                self->m_progress = 100;
            // finish runs before the completion, so the item tree is already up to date when the
            // caller hears the result. "complete <call>" is recorded between the two.
            platform::DispatchQueue::main()->async([self, error] {
                self->m_completed = true;
                if (self->m_finish)
                    self->m_finish(error);
                self->m_storage->record("complete " + self->m_call);
                // Moving the completion out leaves the member empty and releases its captures once
                // it has run.
                if (auto completion = std::move(self->m_completion))
                    completion(error);
            });
        });
    }

    // Only a running request can be canceled; before execute or after completion this does nothing
    // and records nothing. It only sets a flag, and the work sees it at its next check.
    void cancel() override
    {
        if (!m_executed || m_completed)
            return;
        m_canceled = true;
        m_storage->record("cancel " + m_call);
    }

    bool canceled() const { return m_canceled.load(); }
    void setProgress(double progress) { m_progress = progress; }

private:
    const std::shared_ptr<MemoryStorage> m_storage;
    const std::string m_call;
    const Work m_work;
    const Finish m_finish;
    const bool m_transfer;
    Completion m_completion;
    bool m_executed = false;
    bool m_completed = false;
    // Atomic because the work reads it on the global queue while cancel() sets it from elsewhere.
    std::atomic<bool> m_canceled{false};
    std::atomic<double> m_progress{0};
};

}  // namespace

// The observers of one tree, shared by all its items; held weakly.
struct MemoryStorageItem::Observers {
    // Held weakly, so an observer that goes away is skipped rather than kept alive by the tree.
    std::vector<std::weak_ptr<StorageItemDelegate>> delegates;

    template <class F>
    void tell(F&& f)
    {
        // A copy: an observer may unregister while it is told.
        const auto current = delegates;
        for (const auto& weak : current) {
            // An observer whose owner is gone is skipped here; only addDelegate and removeDelegate
            // prune it.
            if (const auto delegate = weak.lock())
                f(*delegate);
        }
    }
};

std::shared_ptr<MemoryStorage> MemoryStorage::make()
{
    // makeRoot and the requests call shared_from_this, which needs the store to be owned by a
    // shared_ptr from the start.
    return std::shared_ptr<MemoryStorage>(new MemoryStorage());
}

MemoryStorage::MemoryStorage()
{
    // The root folder exists from the start. storeFile and makeFolder need their parent to exist,
    // so every node hangs below it.
    m_nodes[""] = Node{.folder = true, .data = {}, .date = std::chrono::system_clock::now(), .permission = {}};
}

std::shared_ptr<MemoryStorageItem> MemoryStorage::makeRoot(std::string name)
{
    // Each call starts a separate item tree with its own observers over the same store. The root's
    // path is ""; the name given is not part of any path.
    return std::make_shared<MemoryStorageItem>(shared_from_this(), std::make_shared<MemoryStorageItem::Observers>(),
                                               std::weak_ptr<StorageItem>(), "", std::move(name), true, std::nullopt,
                                               std::nullopt);
}

// Creates any missing ancestors first by recursing toward the root, which ends the recursion. The
// caller holds m_mutex. Example: "/a/b" touches "/a", then "/a/b", and gives each a fresh date.
void MemoryStorage::putFolderLocked(const std::string& path)
{
    if (path.empty())
        return;
    putFolderLocked(parentOf(path));
    auto& node = m_nodes[path];
    node.folder = true;
    node.date = std::chrono::system_clock::now();
}

// Test setup that writes to the map directly: no request, no record, no fault hook and no observer
// is involved. Parent folders are created, the date defaults to now, and the permission is
// private_.
void MemoryStorage::putFile(const std::string& path, StorageBytes data, std::optional<Date> date)
{
    std::lock_guard lock(m_mutex);
    putFolderLocked(parentOf(path));
    m_nodes[path] = Node{.folder = false,
                         .data = std::move(data),
                         .date = date.value_or(std::chrono::system_clock::now()),
                         .permission = StoragePermission::private_};
}

void MemoryStorage::putFolder(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    putFolderLocked(path);
}

std::optional<StorageBytes> MemoryStorage::file(const std::string& path) const
{
    // A missing path and a folder both give nullopt; node answers a copy taken under the lock.
    const auto found = node(path);
    if (!found || found->folder)
        return std::nullopt;
    return found->data;
}

bool MemoryStorage::exists(const std::string& path) const
{
    return node(path).has_value();
}

bool MemoryStorage::isFolder(const std::string& path) const
{
    const auto found = node(path);
    return found && found->folder;
}

std::vector<std::string> MemoryStorage::names(const std::string& path) const
{
    std::vector<std::string> names;
    // Direct children only, sorted by name.
    for (const auto& [name, node] : entries(path))
        names.push_back(name);
    return names;
}

void MemoryStorage::failReadAt(int n, StorageError error)
{
    std::lock_guard lock(m_mutex);
    // n counts from the reads done so far, and only an exact match fires, so a target fires once.
    // Example: after 3 reads, failReadAt(2, e) sets the target to 5, so the fifth read overall
    // returns e. An n of 0 or less never fires, and a new call replaces the old target.
    m_failReadAt = m_readCount + n;
    m_readError = std::move(error);
}

void MemoryStorage::failWriteAt(int n, StorageError error)
{
    std::lock_guard lock(m_mutex);
    // Counts the same way as failReadAt, over chunk writes.
    m_failWriteAt = m_writeCount + n;
    m_writeError = std::move(error);
}

void MemoryStorage::setChunkSize(std::size_t size)
{
    std::lock_guard lock(m_mutex);
    // A size of 0 becomes 1, so the transfer loops always move forward.
    m_chunkSize = std::max<std::size_t>(size, 1);
}

void MemoryStorage::setDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    // The delay is slept before each chunk and once per request, after any hold.
    m_delay = delay;
}

void MemoryStorage::hold()
{
    std::lock_guard lock(m_mutex);
    // Requests that start their work while the store is held wait until release; requests already
    // past that wait are not stopped.
    m_held = true;
}

void MemoryStorage::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    // Notifies after unlocking, so the woken waiters can take the mutex at once.
    m_released.notify_all();
}

std::vector<std::string> MemoryStorage::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void MemoryStorage::clearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void MemoryStorage::record(std::string call)
{
    // Called both from the calling thread and from the main queue, so it takes the lock.
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
}

std::optional<StorageError> MemoryStorage::readChunk()
{
    // Sleeps before taking the lock, so a slow store does not block tests that read calls()
    // meanwhile.
    pause();
    std::lock_guard lock(m_mutex);
    // The count rises on every chunk, including the one that fails.
    if (++m_readCount == m_failReadAt)
        return m_readError;
    return std::nullopt;
}

std::optional<StorageError> MemoryStorage::writeChunk()
{
    pause();
    std::lock_guard lock(m_mutex);
    if (++m_writeCount == m_failWriteAt)
        return m_writeError;
    return std::nullopt;
}

std::size_t MemoryStorage::chunkSize() const
{
    std::lock_guard lock(m_mutex);
    return m_chunkSize;
}

void MemoryStorage::pause() const
{
    // The delay is copied under the lock and slept without holding it.
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(m_mutex);
        delay = m_delay;
    }
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
}

// Answers true when the hold is over or there was none, and false once the request is canceled
// while held. A cancel is noticed within about 5 ms.
bool MemoryStorage::waitWhileHeld(const std::function<bool()>& canceled) const
{
    std::unique_lock lock(m_mutex);
    while (m_held) {
        if (canceled())
            return false;
        // The cancel flag lives in the request: look again now and then.
        m_released.wait_for(lock, std::chrono::milliseconds(5));
    }
    return true;
}

std::optional<MemoryStorage::Node> MemoryStorage::node(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    // "/" is accepted as another name for the root key "".
    const auto found = m_nodes.find(path == "/" ? std::string() : path);
    if (found == m_nodes.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::pair<std::string, MemoryStorage::Node>> MemoryStorage::entries(const std::string& folder) const
{
    const std::string key = folder == "/" ? std::string() : folder;
    std::lock_guard lock(m_mutex);
    std::vector<std::pair<std::string, Node>> result;
    // Child keys start with key + "/" and are longer, so they sort after it, and all keys with
    // that prefix sit together in the map. The loop stops at the first key without the prefix, and
    // the slash check drops deeper levels. Example: with "/a", "/a/b", "/a/b/c" and "/a/c",
    // entries("/a") gives b and c.
    for (auto it = m_nodes.upper_bound(key + "/"); it != m_nodes.end(); ++it) {
        if (it->first.compare(0, key.size() + 1, key + "/") != 0)
            break;
        const std::string rest = it->first.substr(key.size() + 1);
        if (rest.find('/') == std::string::npos)
            result.emplace_back(rest, it->second);
    }
    // The map's order is by whole paths; list by name.
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return result;
}

// Fails with fileOrFolderRemoved when the folder is gone or is a file, and refuses to overwrite a
// folder. An existing file is replaced whole, with a fresh date and private_ permission.
std::optional<StorageError> MemoryStorage::storeFile(const std::string& folder, const std::string& name,
                                                     StorageBytes data)
{
    if (!validName(name))
        return invalidName();
    std::lock_guard lock(m_mutex);
    const auto parent = m_nodes.find(folder);
    if (parent == m_nodes.end() || !parent->second.folder)
        return StorageError(Code::fileOrFolderRemoved, "");
    auto& node = m_nodes[folder + "/" + name];
    if (node.folder)
        return StorageError(Code::fileCreationError, "a folder is in the way");
    node = Node{.folder = false,
                .data = std::move(data),
                .date = std::chrono::system_clock::now(),
                .permission = StoragePermission::private_};
    return std::nullopt;
}

// An existing folder counts as success; an existing file is an error. Passing "" as folder creates
// the folder under the root.
std::optional<StorageError> MemoryStorage::makeFolder(const std::string& folder, const std::string& name)
{
    if (!validName(name))
        return invalidName();
    std::lock_guard lock(m_mutex);
    const auto parent = m_nodes.find(folder);
    if (parent == m_nodes.end() || !parent->second.folder)
        return StorageError(Code::fileOrFolderRemoved, "");
    const std::string path = folder + "/" + name;
    const auto existing = m_nodes.find(path);
    if (existing != m_nodes.end())
        return existing->second.folder ? std::nullopt
                                       : std::optional(StorageError(Code::fileCreationError, "a file is in the way"));
    m_nodes[path] = Node{.folder = true, .data = {}, .date = std::chrono::system_clock::now(), .permission = {}};
    return std::nullopt;
}

void MemoryStorage::failRemoveOf(const std::string& path, StorageError error)
{
    std::lock_guard lock(m_mutex);
    // Every later remove of exactly this path fails with this error, before anything else is
    // checked, so the node stays. A second call for the same path replaces the error.
    m_removeFailures.insert_or_assign(path, std::move(error));
}

// Removes the node and everything below it. The root "" cannot be removed.
std::optional<StorageError> MemoryStorage::remove(const std::string& path, bool onlyWhenEmpty)
{
    std::lock_guard lock(m_mutex);
    if (const auto failure = m_removeFailures.find(path); failure != m_removeFailures.end())
        return failure->second;
    const std::string prefix = path + "/";
    if (onlyWhenEmpty) {
        // The first key at or after "path/" starts with that prefix only if something lies inside
        // the folder.
        const auto inside = m_nodes.lower_bound(prefix);
        if (inside != m_nodes.end() && inside->first.compare(0, prefix.size(), prefix) == 0)
            return StorageError(Code::fileCreationError, "the folder is not empty");
    }
    // erase gives 0 for a missing path, which is reported as fileOrFolderRemoved.
    if (path.empty() || !m_nodes.erase(path))
        return StorageError(Code::fileOrFolderRemoved, "");
    for (auto it = m_nodes.lower_bound(prefix); it != m_nodes.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
        it = m_nodes.erase(it);
    return std::nullopt;
}

std::optional<StorageError> MemoryStorage::rename(const std::string& path, const std::string& newName)
{
    // Moves the node and its whole subtree under the same parent, rebuilding each key. Example:
    // renaming "/a" to "b" moves "/a" to "/b" and "/a/x" to "/b/x", but leaves "/ab" alone,
    // because the prefix is "/a/". When the target name is taken, nothing is moved and the result
    // is duplicateNewName.
    if (!validName(newName))
        return invalidName();
    std::lock_guard lock(m_mutex);
    const std::string target = parentOf(path) + "/" + newName;
    if (path.empty() || !m_nodes.count(path))
        return StorageError(Code::fileOrFolderRemoved, "");
    if (m_nodes.count(target))
        return StorageError(Code::duplicateNewName, "");
    // The moved nodes are collected in a separate map because keys cannot change in place; merge
    // puts them back.
    std::map<std::string, Node> moved;
    const std::string prefix = path + "/";
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        if (it->first == path || it->first.compare(0, prefix.size(), prefix) == 0) {
            moved[target + it->first.substr(path.size())] = std::move(it->second);
            it = m_nodes.erase(it);
        } else {
            ++it;
        }
    }
    m_nodes.merge(moved);
    return std::nullopt;
}

std::optional<StorageError> MemoryStorage::setPermission(const std::string& path, StoragePermission permission)
{
    // Works on folders as well as files.
    std::lock_guard lock(m_mutex);
    const auto found = m_nodes.find(path);
    if (found == m_nodes.end())
        return StorageError(Code::fileOrFolderRemoved, "");
    found->second.permission = permission;
    return std::nullopt;
}

MemoryStorageItem::MemoryStorageItem(std::shared_ptr<MemoryStorage> storage, std::shared_ptr<Observers> observers,
                                     std::weak_ptr<StorageItem> parent, std::string path, std::string name,
                                     bool folder, std::optional<std::uint64_t> size, std::optional<Date> date)
    : m_storage(std::move(storage)),
      m_observers(std::move(observers)),
      m_parent(std::move(parent)),
      m_path(std::move(path)),
      m_name(std::move(name)),
      m_folder(folder),
      m_size(size),
      m_date(date)
{
}

std::shared_ptr<MemoryStorageItem> MemoryStorageItem::self()
{
    return std::static_pointer_cast<MemoryStorageItem>(shared_from_this());
}

// Builds a fresh item over the same store and observers, holding its parent weakly. Only files get
// a size, taken from the data's length. Each call makes a new object, so two listings give
// different pointers for the same path.
std::shared_ptr<MemoryStorageItem> MemoryStorageItem::makeChild(const std::string& name, const MemoryStorage::Node& node)
{
    return std::make_shared<MemoryStorageItem>(
        m_storage, m_observers, weak_from_this(), m_path + "/" + name, name, node.folder,
        node.folder ? std::nullopt : std::optional<std::uint64_t>(node.data.size()), node.date);
}

// Adding the same delegate again moves it to the end instead of adding it twice, and expired
// entries are pruned on the way. The observers are shared, so a delegate added on any item hears
// about the whole tree.
void MemoryStorageItem::addDelegate(const std::shared_ptr<StorageItemDelegate>& delegate)
{
    auto& list = m_observers->delegates;
    std::erase_if(list, [&](const auto& weak) { return weak.expired() || weak.lock() == delegate; });
    list.push_back(delegate);
}

// Matches by address and also prunes expired entries.
void MemoryStorageItem::removeDelegate(const StorageItemDelegate* delegate)
{
    std::erase_if(m_observers->delegates, [&](const auto& weak) {
        const auto locked = weak.lock();
        return !locked || locked.get() == delegate;
    });
}

// Nothing happens until the children have been listed. After that, a child with the same name is
// swapped in and reported as a replacement; otherwise the child is appended at the end, not in
// sorted place, and reported as added.
void MemoryStorageItem::insertChild(const std::shared_ptr<MemoryStorageItem>& child)
{
    if (!m_children)
        return;
    const auto me = self();
    auto& list = *m_children;
    const auto same = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c->name() == child->name(); });
    if (same != list.end()) {
        const auto old = *same;
        *same = child;
        m_observers->tell([&](StorageItemDelegate& d) { d.storageItemDidReplaceChild(me, old, child); });
    } else {
        list.push_back(child);
        m_observers->tell([&](StorageItemDelegate& d) { d.storageItemDidAddChild(me, child); });
    }
}

void MemoryStorageItem::removeChild(const std::string& name)
{
    if (!m_children)
        return;
    const auto me = self();
    auto& list = *m_children;
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c->name() == name; });
    if (found == list.end())
        return;
    const auto child = *found;
    // The index is the child's position before the erase, as observers are told.
    const auto index = static_cast<std::size_t>(found - list.begin());
    list.erase(found);
    m_observers->tell([&](StorageItemDelegate& d) { d.storageItemDidRemoveChild(me, child, index); });
}

// The listing is taken on the global queue into a shared vector, and the child items are built
// from it in finish on the main queue. A new listing replaces the children without telling
// observers; a failed listing leaves the old children as they were.
std::shared_ptr<StorageRequest> MemoryStorageItem::enumChildrenRequest()
{
    if (!m_folder)
        return InvalidStorageRequest::make();
    auto listing = std::make_shared<std::vector<std::pair<std::string, MemoryStorage::Node>>>();
    const auto me = self();
    return std::make_shared<MemoryRequest>(
        m_storage, "list " + shown(m_path),
        [me, listing](MemoryRequest&) -> std::optional<StorageError> {
            if (!me->m_storage->isFolder(me->m_path))
                return StorageError(Code::fileOrFolderRemoved, "");
            *listing = me->m_storage->entries(me->m_path);
            return std::nullopt;
        },
        [me, listing](const std::optional<StorageError>& error) {
            if (error)
                return;
            Children children;
            for (const auto& [name, node] : *listing)
                children.push_back(me->makeChild(name, node));
            me->m_children = std::move(children);
        });
}

void MemoryStorageItem::clearChildren()
{
    if (!m_children)
        return;
    // The children are taken before the reset, so observers get the removed list in one call.
    // Later inserts are ignored until the next listing.
    const auto removed = std::move(*m_children);
    m_children.reset();
    const auto me = self();
    m_observers->tell([&](StorageItemDelegate& d) { d.storageItemDidRemoveChildren(me, removed); });
}

std::shared_ptr<StorageRequest> MemoryStorageItem::downloadRequest(const std::optional<std::string>& relativePath,
                                                                   std::shared_ptr<StorageWriteStream> stream,
                                                                   const std::string&, bool)
{
    // A file item downloads itself; a folder item needs a relativePath. A slash is added only when
    // relativePath is not empty and does not start with one. Example: item "/a" with "b/c" reads
    // "/a/b/c", with "/b" reads "/a/b", and a file item with "" reads itself.
    if (m_folder && !relativePath)
        return InvalidStorageRequest::make();
    std::string path = m_path;
    if (relativePath) {
        if (!relativePath->empty() && relativePath->front() != '/')
            path += "/";
        path += *relativePath;
    }
    const auto storage = m_storage;
    return std::make_shared<MemoryRequest>(
        storage, "download " + shown(path),
        [storage, path, stream](MemoryRequest& request) -> std::optional<StorageError> {
            // Every way out goes through end, so the stream is closed on success and canceled on
            // any error.
            const auto end = [&](std::optional<StorageError> error) {
                if (error)
                    stream->cancel();
                else
                    stream->close();
                return error;
            };
            if (request.canceled())
                return end(StorageError(Code::canceled, ""));
            const auto data = storage->file(path);
            if (!data)
                return end(StorageError(Code::fileOrFolderRemoved, ""));
            const std::size_t chunk = storage->chunkSize();
            // Example: 10 bytes at chunk size 4 write 4, 4 and 2 bytes, and progress goes 40, 80,
            // 100. An empty file makes no chunk read and just closes the stream.
            for (std::size_t done = 0; done < data->size();) {
                if (request.canceled())
                    return end(StorageError(Code::canceled, ""));
                if (auto error = storage->readChunk())
                    return end(error);
                const std::size_t length = std::min(chunk, data->size() - done);
                if (!stream->write(StorageByteView(data->data() + done, length)))
                    return end(stream->lastError().value_or(StorageError(Code::networkError, "write refused")));
                done += length;
                request.setProgress(static_cast<double>(done) * 100.0 / static_cast<double>(data->size()));
            }
            return end(std::nullopt);
        },
        MemoryRequest::Finish(), true);
}

// Reads exactly stream->size() bytes in chunks, counting each as a chunk write, then stores the
// file whole in one step, so a failed or canceled upload stores nothing. The stored node is read
// back on the global queue, and the child item is added in finish on the main queue.
std::shared_ptr<StorageRequest> MemoryStorageItem::uploadRequest(std::shared_ptr<StorageReadStream> stream,
                                                                 const std::string&, const std::string& name, bool)
{
    if (!m_folder)
        return InvalidStorageRequest::make();
    const auto me = self();
    auto stored = std::make_shared<std::optional<MemoryStorage::Node>>();
    return std::make_shared<MemoryRequest>(
        m_storage, "upload " + m_path + "/" + name,
        [me, stream, name, stored](MemoryRequest& request) -> std::optional<StorageError> {
            const auto& storage = me->m_storage;
            if (request.canceled())
                return StorageError(Code::canceled, "");
            const std::uint64_t size = stream->size();
            const std::size_t chunk = storage->chunkSize();
            StorageBytes data;
            for (std::uint64_t done = 0; done < size;) {
                if (request.canceled())
                    return StorageError(Code::canceled, "");
                const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, size - done));
                const auto bytes = stream->read(length);
                if (!bytes)
                    return stream->lastError().value_or(StorageError(Code::networkError, "the source gave no data"));
                // A short read is an error, not the end of the data.
                if (bytes->size() != length)
                    return StorageError(Code::networkError, "the source ended early");
                if (auto error = storage->writeChunk())
                    return error;
                data.insert(data.end(), bytes->begin(), bytes->end());
                done += length;
                request.setProgress(static_cast<double>(done) * 100.0 / static_cast<double>(size));
            }
            // An empty source says whether it really ended empty.
            if (size == 0 && !stream->read(0))
                return stream->lastError().value_or(StorageError(Code::networkError, "the source gave no data"));
            if (auto error = storage->storeFile(me->m_path, name, std::move(data)))
                return error;
            *stored = storage->node(me->m_path + "/" + name);
            return std::nullopt;
        },
        [me, name, stored](const std::optional<StorageError>& error) {
            if (!error && *stored)
                me->insertChild(me->makeChild(name, **stored));
        },
        true);
}

// Adds a child only when the listing is loaded and has no child of that name, so creating an
// existing folder succeeds with no event. The new item's date is taken on the main queue, not from
// the stored node.
std::shared_ptr<StorageRequest> MemoryStorageItem::createFolderRequest(
    const std::string& name, const std::optional<std::vector<FolderOption::Value>>&)
{
    if (!m_folder)
        return InvalidStorageRequest::make();
    const auto me = self();
    return std::make_shared<MemoryRequest>(
        m_storage, "createFolder " + m_path + "/" + name,
        [me, name](MemoryRequest&) { return me->m_storage->makeFolder(me->m_path, name); },
        [me, name](const std::optional<StorageError>& error) {
            if (error || !me->m_children)
                return;
            const auto& list = *me->m_children;
            if (std::none_of(list.begin(), list.end(), [&](const auto& c) { return c->name() == name; })) {
                me->insertChild(me->makeChild(name, MemoryStorage::Node{.folder = true,
                                                                        .data = {},
                                                                        .date = std::chrono::system_clock::now(),
                                                                        .permission = {}}));
            }
        });
}

// Refused for the root. The whole subtree is removed, and finish drops the item from the parent's
// listing when that listing is loaded.
std::shared_ptr<StorageRequest> MemoryStorageItem::deleteRequest(bool)
{
    if (isRoot())
        return InvalidStorageRequest::make();
    const auto me = self();
    return std::make_shared<MemoryRequest>(
        m_storage, "delete " + m_path, [me](MemoryRequest&) { return me->m_storage->remove(me->m_path); },
        [me](const std::optional<StorageError>& error) {
            if (error)
                return;
            if (const auto parent = std::dynamic_pointer_cast<MemoryStorageItem>(me->parent()))
                parent->removeChild(me->m_name);
        });
}

// Fails with "the folder is not empty" when anything lies below the path, and leaves the store as
// it was.
std::shared_ptr<StorageRequest> MemoryStorageItem::deleteIfEmptyRequest(bool)
{
    if (isRoot())
        return InvalidStorageRequest::make();
    const auto me = self();
    return std::make_shared<MemoryRequest>(
        m_storage, "deleteIfEmpty " + m_path, [me](MemoryRequest&) { return me->m_storage->remove(me->m_path, true); },
        [me](const std::optional<StorageError>& error) {
            if (error)
                return;
            if (const auto parent = std::dynamic_pointer_cast<MemoryStorageItem>(me->parent()))
                parent->removeChild(me->m_name);
        });
}

// In finish, when the parent has no loaded listing, the item renames itself in place. Otherwise a
// new item replaces it in the listing, observers are told of a replacement, and the old item keeps
// its old path. If the item is not in that listing, nothing is told.
std::shared_ptr<StorageRequest> MemoryStorageItem::renameRequest(const std::string& newName)
{
    if (isRoot())
        return InvalidStorageRequest::make();
    const auto me = self();
    return std::make_shared<MemoryRequest>(
        m_storage, "rename " + m_path + " " + newName,
        [me, newName](MemoryRequest&) { return me->m_storage->rename(me->m_path, newName); },
        [me, newName](const std::optional<StorageError>& error) {
            if (error)
                return;
            const auto parent = std::dynamic_pointer_cast<MemoryStorageItem>(me->parent());
            if (!parent || !parent->m_children) {
                me->m_path = parentOf(me->m_path) + "/" + newName;
                me->m_name = newName;
                return;
            }
            const auto node = me->m_storage->node(parentOf(me->m_path) + "/" + newName);
            if (!node)
                return;
            auto& list = *parent->m_children;
            const auto found = std::find(list.begin(), list.end(), me);
            const auto renamed = parent->makeChild(newName, *node);
            if (found == list.end())
                return;
            *found = renamed;
            parent->m_observers->tell([&](StorageItemDelegate& d) { d.storageItemDidReplaceChild(parent, me, renamed); });
        });
}

std::shared_ptr<StorageRequest> MemoryStorageItem::getPermissionRequest()
{
    if (isRoot())
        return InvalidStorageRequest::make();
    const auto me = self();
    // Filled on the global queue and copied into the item in finish, on the main queue.
    auto read = std::make_shared<std::optional<StoragePermission>>();
    return std::make_shared<MemoryRequest>(
        m_storage, "getPermission " + m_path,
        [me, read](MemoryRequest&) -> std::optional<StorageError> {
            const auto node = me->m_storage->node(me->m_path);
            if (!node)
                return StorageError(Code::fileOrFolderRemoved, "");
            *read = node->permission;
            return std::nullopt;
        },
        [me, read](const std::optional<StorageError>& error) {
            if (!error)
                me->m_permission = *read;
        });
}

std::shared_ptr<StorageRequest> MemoryStorageItem::setPermissionRequest(StoragePermission permission)
{
    if (isRoot())
        return InvalidStorageRequest::make();
    const auto me = self();
    return std::make_shared<MemoryRequest>(
        m_storage, "setPermission " + m_path,
        [me, permission](MemoryRequest&) { return me->m_storage->setPermission(me->m_path, permission); },
        [me, permission](const std::optional<StorageError>& error) {
            // The item's cached permission changes only after the store accepted the change.
            if (!error)
                me->m_permission = permission;
        });
}

// The scheme comes from secure, followed by a fixed host and the item's path. The root has no URL
// and gives an empty string.
std::string MemoryStorageItem::publicURL(bool secure) const
{
    if (isRoot())
        return {};
    return std::string(secure ? "https" : "http") + "://memory.invalid" + m_path;
}

}  // namespace testsupport
