// The contract every storage backend keeps, as one parameterised suite. A test folder
// runs it on its storage by including this header in exactly one source file and
// instantiating the suite with a factory of fresh environments:
//
//   INSTANTIATE_TEST_SUITE_P(Memory, StorageContractTest,
//       ::testing::Values(testsupport::StorageContractParam{"Memory", [] { return ...; }}),
//       testsupport::StorageContractParam::name);
//
// The test program links storagetestsupport. Each test gets a new environment: one empty folder of the storage, never listed,
// into which the suite uploads, lists, downloads and deletes through the storage's
// own requests. Files are small (a few hundred KiB) so that network backends stay fast.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "storage/LocalFileStorageItem.h"
#include "storage/MultiStoragesCopyOrMoveRequest.h"
#include "storage/SingleFileStorageCopyRequest.h"
#include "storage/SingleFolderStorageCopyRequest.h"
#include "storage/StorageCopyRequestDelegate.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemDelegate.h"
#include "storage/StorageItemUtil.h"
#include "storage/StorageRequest.h"
#include "storage/StorageRequestQueue.h"
#include "support/LocalFiles.h"
#include "support/MemoryStorage.h"
#include "support/MemoryStreams.h"
#include "support/StorageTestSupport.h"

namespace testsupport {

// One storage under test for one test.
class StorageContractEnvironment {
public:
    virtual ~StorageContractEnvironment() = default;
    // An empty folder of the storage that the test may fill; never listed yet. The
    // environment keeps whatever holds it alive (its root, a server, a temp folder).
    virtual std::shared_ptr<StorageItem> folder() = 0;
    // The transfers of file bytes the storage has seen so far, oldest first ("GET
    // /bucket/key"); none where the storage keeps no record of them.
    virtual std::vector<std::string> transfers() { return {}; }
};

struct StorageContractParam {
    std::string label;
    std::function<std::unique_ptr<StorageContractEnvironment>()> make;

    static std::string name(const ::testing::TestParamInfo<StorageContractParam>& info) { return info.param.label; }
    // Test names and failure messages show the label, not the bytes.
    friend void PrintTo(const StorageContractParam& param, std::ostream* out) { *out << param.label; }
};

class StorageContractTest : public ::testing::TestWithParam<StorageContractParam> {
protected:
    void SetUp() override
    {
        m_environment = GetParam().make();
        ASSERT_TRUE(m_environment);
        m_folder = m_environment->folder();
        ASSERT_TRUE(m_folder);
        ASSERT_TRUE(m_folder->isFolder());
    }

    const std::shared_ptr<StorageItem>& folder() const { return m_folder; }
    std::vector<std::string> transfers() const { return m_environment->transfers(); }

    // Runs the request to its completion and checks the completion contract; answers
    // the error.
    std::optional<StorageError> run(const std::shared_ptr<StorageRequest>& request, const std::string& what)
    {
        EXPECT_TRUE(request) << what;
        if (!request)
            return StorageError(StorageError::Code::networkError, "no request");
        const auto outcome = runRequest(request);
        EXPECT_TRUE(outcome.completed()) << what << ": no completion in time";
        EXPECT_TRUE(outcome.keptContract()) << what << ": " << outcome.summary();
        // Cancel after the completion: nothing changes, no second completion.
        request->cancel();
        pumpFor(std::chrono::milliseconds(20));
        return outcome.error;
    }

    void expectSuccess(const std::shared_ptr<StorageRequest>& request, const std::string& what)
    {
        const auto error = run(request, what);
        EXPECT_FALSE(error) << what << ": " << error->description();
    }

    std::shared_ptr<MemoryReadStream> source(std::size_t size, std::uint8_t seed = 0)
    {
        return std::make_shared<MemoryReadStream>(patternBytes(size, seed));
    }

    void upload(const std::shared_ptr<StorageItem>& into, const std::string& name, std::size_t size,
                std::uint8_t seed = 0)
    {
        const auto stream = source(size, seed);
        expectSuccess(into->uploadRequest(stream, "memory", name, false), "upload " + name);
    }

    StorageItem::Children list(const std::shared_ptr<StorageItem>& item)
    {
        expectSuccess(item->enumChildrenRequest(), "list " + item->displayName());
        EXPECT_TRUE(item->children()) << "a successful listing leaves children";
        return item->children().value_or(StorageItem::Children{});
    }

    static std::shared_ptr<StorageItem> child(const StorageItem::Children& children, const std::string& name)
    {
        const auto found = std::find_if(children.begin(), children.end(),
                                        [&](const auto& c) { return c->displayName() == name; });
        return found == children.end() ? nullptr : *found;
    }

private:
    std::unique_ptr<StorageContractEnvironment> m_environment;
    std::shared_ptr<StorageItem> m_folder;
};

TEST_P(StorageContractTest, RequestsRoundTripAFileAndCompleteOnceOnTheMainThreadAfterExecuteReturned)
{
    EXPECT_TRUE(list(folder()).empty());

    expectSuccess(folder()->createFolderRequest("sub", std::nullopt), "create folder");
    constexpr std::size_t size = 200 * 1024 + 7;
    upload(folder(), "a.bin", size, 3);
    upload(folder(), "empty.bin", 0);

    const auto children = list(folder());
    EXPECT_EQ(children.size(), 3u);
    const auto sub = child(children, "sub");
    const auto file = child(children, "a.bin");
    const auto empty = child(children, "empty.bin");
    ASSERT_TRUE(sub && file && empty);
    EXPECT_TRUE(sub->isFolder());
    EXPECT_FALSE(file->isFolder());
    EXPECT_EQ(file->size(), std::optional<std::uint64_t>(size));
    EXPECT_EQ(file->parent(), folder());

    // Never listed: no children; listed and empty: an empty list.
    EXPECT_FALSE(sub->children());
    EXPECT_TRUE(list(sub).empty());

    for (const auto& [item, expected] : {std::pair{file, patternBytes(size, 3)}, std::pair{empty, StorageBytes{}}}) {
        const auto sink = std::make_shared<MemoryWriteStream>();
        expectSuccess(item->downloadRequest(std::nullopt, sink, "memory", false), "download " + item->displayName());
        EXPECT_TRUE(sink->data() == expected) << item->displayName() << ": the bytes differ";
        EXPECT_EQ(sink->closeCount(), 1) << item->displayName();
        EXPECT_EQ(sink->cancelCount(), 0) << item->displayName();
    }
    // The same file by a path below the folder.
    const auto sink = std::make_shared<MemoryWriteStream>();
    expectSuccess(folder()->downloadRequest("a.bin", sink, "memory", false), "download by path");
    EXPECT_EQ(sink->data().size(), size);

    expectSuccess(file->deleteRequest(false), "delete a file");
    expectSuccess(sub->deleteRequest(false), "delete a folder");
    const auto left = list(folder());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front()->displayName(), "empty.bin");
}

TEST_P(StorageContractTest, DeleteIfEmptyTakesAFileOrAnEmptyFolderAndLeavesAFolderThatHoldsAnything)
{
    expectSuccess(folder()->createFolderRequest("sub", std::nullopt), "create folder");
    const auto sub = child(list(folder()), "sub");
    ASSERT_TRUE(sub);
    upload(sub, "f.bin", 10);
    const auto file = child(list(sub), "f.bin");
    ASSERT_TRUE(file);

    const auto refused = run(sub->deleteIfEmptyRequest(false), "delete a folder that holds a file");
    ASSERT_TRUE(refused) << "a folder that holds anything stays";
    EXPECT_EQ(refused->code(), StorageError::Code::fileCreationError) << refused->description();
    folder()->clearChildren();
    sub->clearChildren();
    ASSERT_TRUE(child(list(folder()), "sub"));
    EXPECT_TRUE(child(list(sub), "f.bin")) << "nothing inside it went";

    expectSuccess(file->deleteIfEmptyRequest(false), "delete a file");
    expectSuccess(sub->deleteIfEmptyRequest(false), "delete the emptied folder");
    folder()->clearChildren();
    EXPECT_TRUE(list(folder()).empty());
}

TEST_P(StorageContractTest, CancelBeforeExecuteDoesNothing)
{
    const auto stream = source(1000);
    const auto request = folder()->uploadRequest(stream, "memory", "late.bin", false);
    ASSERT_TRUE(request);
    request->cancel();
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(stream->readCount(), 0) << "nothing runs before execute";
    expectSuccess(request, "upload after an early cancel");
    EXPECT_TRUE(child(list(folder()), "late.bin"));
}

TEST_P(StorageContractTest, CancelWhileRunningCompletesOnceCanceledOrAsItWouldHave)
{
    upload(folder(), "big.bin", 300 * 1024);
    const auto big = child(list(folder()), "big.bin");
    ASSERT_TRUE(big);

    const auto sink = std::make_shared<MemoryWriteStream>();
    const auto download = big->downloadRequest(std::nullopt, sink, "memory", false);
    auto outcome = startRequest(download);
    download->cancel();
    download->cancel();
    ASSERT_TRUE(waitForCompletion(download, *outcome)) << "a canceled download still completes";
    EXPECT_TRUE(outcome->keptContract()) << outcome->summary();
    EXPECT_TRUE(sink->ended()) << "the write stream is ended before the completion";
    if (outcome->error) {
        EXPECT_EQ(outcome->error->code(), StorageError::Code::canceled) << outcome->error->description();
        EXPECT_EQ(sink->closeCount(), 0) << "a failed download cancels its stream";
    }

    const auto upload = folder()->uploadRequest(source(300 * 1024), "memory", "up.bin", false);
    outcome = startRequest(upload);
    upload->cancel();
    ASSERT_TRUE(waitForCompletion(upload, *outcome)) << "a canceled upload still completes";
    EXPECT_TRUE(outcome->keptContract()) << outcome->summary();
    if (outcome->error) {
        EXPECT_EQ(outcome->error->code(), StorageError::Code::canceled) << outcome->error->description();
    }
}

TEST_P(StorageContractTest, UnsupportedOrFailingOperationsStillCompleteOnceWithAnError)
{
    upload(folder(), "f.bin", 10);
    const auto file = child(list(folder()), "f.bin");
    ASSERT_TRUE(file);

    // The factories never answer null, supported or not.
    for (const auto& item : {folder(), file}) {
        const auto sink = std::make_shared<MemoryWriteStream>();
        EXPECT_TRUE(item->enumChildrenRequest());
        EXPECT_TRUE(item->downloadRequest(std::nullopt, sink, "memory", false));
        EXPECT_TRUE(item->uploadRequest(source(1), "memory", "x", false));
        EXPECT_TRUE(item->createFolderRequest("x", std::nullopt));
        EXPECT_TRUE(item->deleteRequest(false));
        EXPECT_TRUE(item->renameRequest("x"));
        EXPECT_TRUE(item->getPermissionRequest());
        EXPECT_TRUE(item->setPermissionRequest(StoragePermission::public_));
    }

    const auto sink = std::make_shared<MemoryWriteStream>();
    const auto folderDownload = run(folder()->downloadRequest(std::nullopt, sink, "memory", false), "folder download");
    ASSERT_TRUE(folderDownload);
    EXPECT_EQ(folderDownload->code(), StorageError::Code::networkError);

    // A source that fails at its first read fails the upload.
    const auto failing = source(50 * 1024);
    failing->failRead(1, StorageError(StorageError::Code::networkError, "broken source"));
    EXPECT_TRUE(run(folder()->uploadRequest(failing, "memory", "broken.bin", false), "failing upload"));
}


// ---- Listeners: one entry each ----

// Writes down every notice, with the items by their display names.
class ContractNoticeRecorder final : public StorageItemDelegate {
public:
    std::vector<std::string> notices;

    void storageItemDidChange(const Item& item) override { notices.push_back("change " + item->displayName()); }
    void storageItemDidAddChild(const Item& parent, const Item& child) override
    {
        notices.push_back("add " + parent->displayName() + " " + child->displayName());
    }
    void storageItemDidRemoveChild(const Item& parent, const Item& child, std::size_t index) override
    {
        notices.push_back("remove " + parent->displayName() + " " + child->displayName() + " " +
                          std::to_string(index));
    }
    void storageItemDidReplaceChild(const Item& parent, const Item& oldChild, const Item& newChild) override
    {
        notices.push_back("replace " + parent->displayName() + " " + oldChild->displayName() + " " +
                          newChild->displayName());
    }
    void storageItemDidRemoveChildren(const Item& parent, const std::vector<Item>& children) override
    {
        notices.push_back("removeChildren " + parent->displayName() + " " + std::to_string(children.size()));
    }
};

TEST_P(StorageContractTest, AListenerAddedTwiceHearsEachChangeOnceAndOneRemovalEndsIt)
{
    // A storage that tells nothing passes as well; the others must tell both alike.
    const auto once = std::make_shared<ContractNoticeRecorder>();
    const auto twice = std::make_shared<ContractNoticeRecorder>();
    folder()->addDelegate(once);
    folder()->addDelegate(twice);
    folder()->addDelegate(twice);

    list(folder());
    upload(folder(), "a.bin", 10);
    expectSuccess(folder()->createFolderRequest("sub", std::nullopt), "create folder");
    const auto file = child(list(folder()), "a.bin");
    ASSERT_TRUE(file);
    expectSuccess(file->deleteRequest(false), "delete a file");
    folder()->clearChildren();
    EXPECT_EQ(twice->notices, once->notices);

    folder()->removeDelegate(twice.get());
    const auto heardBefore = twice->notices.size();
    list(folder());
    upload(folder(), "b.bin", 10);
    folder()->clearChildren();
    EXPECT_EQ(twice->notices.size(), heardBefore) << "still registered after one removal";
}

// Copies and moves between the local disk and the storage, checked on the disk: what
// the disk hides from a window (dot names) and what it links still travel whole.
class StorageContractLocalTransfer {
public:
    StorageContractLocalTransfer() { std::filesystem::create_directories(disk()); }

    std::filesystem::path disk() const { return m_home.path() / "disk"; }

    // The item of an existing local folder, below a fresh root that the object keeps.
    std::shared_ptr<StorageItem> localFolder(const std::filesystem::path& path)
    {
        return m_chains.emplace_back(path).folder();
    }

private:
    TempHome m_home;
    std::vector<ItemChain> m_chains;
};

// Every entry of a folder of the storage, dot names included, by name.
inline std::map<std::string, std::shared_ptr<StorageItem>> everyChild(const std::shared_ptr<StorageItem>& folder)
{
    std::map<std::string, std::shared_ptr<StorageItem>> byName;
    const auto outcome = runRequest(LocalFileStorageItem::enumEveryChildRequest(*folder));
    EXPECT_TRUE(outcome.completed() && !outcome.error) << "list " << folder->displayName();
    for (const auto& child : LocalFileStorageItem::everyChildren(*folder).value_or(StorageItem::Children{}))
        byName[child->displayName()] = child;
    return byName;
}

TEST_P(StorageContractTest, AFolderWithHiddenEntriesALinkAnEmptyFolderAndAnNfdNameMovesThereAndBackWhole)
{
    namespace fs = std::filesystem;
    StorageContractLocalTransfer local;
    const fs::path project = local.disk() / "from" / "project";
    const std::string nfd = "Cafe\xCC\x81.txt";  // "e" and a combining acute accent
    fs::create_directories(project / ".git");
    fs::create_directories(project / "empty");
    fs::create_directories(local.disk() / "outside");
    fs::create_directories(local.disk() / "back");
    writeFile(project / ".git" / "config", patternBytes(300, 1));
    writeFile(project / ".hidden", patternBytes(200, 2));
    writeFile(project / nfd, patternBytes(100, 3));
    writeFile(local.disk() / "outside" / "target.bin", patternBytes(5000, 4));
    fs::create_symlink(local.disk() / "outside" / "target.bin", project / "link.bin");

    const auto source = everyChild(local.localFolder(local.disk() / "from"))["project"];
    ASSERT_TRUE(source);
    const auto there = run(std::make_shared<SingleFolderStorageCopyRequest>(
                               source, folder(), std::nullopt, std::weak_ptr<StorageCopyRequestDelegate>(), true,
                               true, false),
                           "move to the storage");
    ASSERT_FALSE(there) << there->description();
    EXPECT_FALSE(fs::exists(fs::symlink_status(project))) << "nothing is left at the source";
    EXPECT_TRUE(readFile(local.disk() / "outside" / "target.bin") == patternBytes(5000, 4));

    const auto moved = everyChild(folder())["project"];
    ASSERT_TRUE(moved);
    std::vector<std::string> names;
    for (const auto& [name, item] : everyChild(moved))
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{".git", ".hidden", nfd, "empty", "link.bin"}));

    const auto back = run(std::make_shared<SingleFolderStorageCopyRequest>(
                              moved, local.localFolder(local.disk() / "back"), std::nullopt,
                              std::weak_ptr<StorageCopyRequestDelegate>(), true, true, false),
                          "move back to the disk");
    ASSERT_FALSE(back) << back->description();
    folder()->clearChildren();
    EXPECT_TRUE(everyChild(folder()).empty()) << "nothing is left in the storage";
    const fs::path arrived = local.disk() / "back" / "project";
    EXPECT_TRUE(readFile(arrived / ".git" / "config") == patternBytes(300, 1));
    EXPECT_TRUE(readFile(arrived / ".hidden") == patternBytes(200, 2));
    EXPECT_TRUE(readFile(arrived / nfd) == patternBytes(100, 3)) << "the name keeps its bytes";
    EXPECT_TRUE(readFile(arrived / "link.bin") == patternBytes(5000, 4));
    EXPECT_TRUE(fs::is_directory(arrived / "empty") && fs::is_empty(arrived / "empty"));
}

TEST_P(StorageContractTest, ALocalSourceThatGrewAfterItsListingFailsTheCopyAndLeavesNothingUnderItsName)
{
    namespace fs = std::filesystem;
    StorageContractLocalTransfer local;
    for (const std::size_t listed : {std::size_t{0}, std::size_t{70000}}) {
        SCOPED_TRACE(listed);
        writeFile(local.disk() / "grows.bin", patternBytes(listed, 5));
        const auto file = everyChild(local.localFolder(local.disk()))["grows.bin"];
        ASSERT_TRUE(file);
        ASSERT_EQ(file->size(), std::optional<std::uint64_t>(listed));
        writeFile(local.disk() / "grows.bin", patternBytes(listed + 3000, 5));

        const auto error = run(std::make_shared<SingleFileStorageCopyRequest>(
                                   file, folder(), std::nullopt, std::weak_ptr<StorageCopyRequestDelegate>(), true,
                                   false, false),
                               "copy a grown file");
        ASSERT_TRUE(error) << "a grown source is not copied";
        EXPECT_FALSE(error->isCanceled()) << "a failure, not a cancel: " << error->description();
        folder()->clearChildren();
        EXPECT_TRUE(everyChild(folder()).empty()) << "nothing under the name, nor beside it";
    }
}

// The root of the item's tree.
inline std::shared_ptr<StorageItem> rootOf(std::shared_ptr<StorageItem> item)
{
    while (auto parent = item->parent())
        item = parent;
    return item;
}

// How a queued request names an item: a local one by its own path, any other by its
// internal path ("/" + its root's display name + the path below the root).
inline std::pair<std::string, bool> queuedPath(const std::shared_ptr<StorageItem>& item)
{
    if (const auto local = std::dynamic_pointer_cast<LocalFileStorageItem>(item))
        return {local->localPath(), true};
    return {"/" + rootOf(item)->displayName() + StorageItemUtil::path(*item), false};
}

// A cancel in the turn a transfer is queued, or in the first turn in which it is
// copying, before its bytes move: the queue records it canceled, the storage sees no
// transfer start after the cancel, and nothing lies under the name the copy would
// have written. Downloads go into a local folder, the upload comes from one, and the
// copy between storages goes into a second, in-memory storage.
TEST_P(StorageContractTest, ACancelBeforeTheBytesMoveEndsCanceledWithNothingSentOrWritten)
{
    namespace fs = std::filesystem;
    enum class Kind { download, downloadAs, folderDownload, upload, copyBetweenStorages };
    enum class Moment { queued, copying };
    struct Case {
        const char* label;
        Kind kind;
        Moment moment;
        // A download as starts its transfer in the turn it turns to copying: the
        // cancel comes during the transfer, which a small file may finish first.
        bool transferRuns;
    };
    StorageContractLocalTransfer local;
    const fs::path into = local.disk() / "into";
    const fs::path from = local.disk() / "from";
    fs::create_directories(into);
    fs::create_directories(from);
    const auto other = MemoryStorage::make();
    other->putFolder("/in");
    const auto otherRoot = other->makeRoot("Other");
    const auto otherFolder = child(list(otherRoot), "in");
    ASSERT_TRUE(otherFolder);
    const auto accessor = std::make_shared<RootsAccessor>();
    accessor->add(rootOf(folder()));
    const std::weak_ptr<StorageCopyRequestDelegate> noDelegate;

    int number = 0;
    for (const auto& c : {
             Case{"download, queued", Kind::download, Moment::queued, false},
             Case{"download, copying", Kind::download, Moment::copying, false},
             Case{"download as, queued", Kind::downloadAs, Moment::queued, false},
             Case{"download as, copying", Kind::downloadAs, Moment::copying, true},
             Case{"folder download, queued", Kind::folderDownload, Moment::queued, false},
             Case{"folder download, copying", Kind::folderDownload, Moment::copying, false},
             Case{"upload, queued", Kind::upload, Moment::queued, false},
             Case{"upload, copying", Kind::upload, Moment::copying, false},
             Case{"copy between storages, queued", Kind::copyBetweenStorages, Moment::queued, false},
             Case{"copy between storages, copying", Kind::copyBetweenStorages, Moment::copying, false},
         }) {
        SCOPED_TRACE(c.label);
        const std::string name = "c" + std::to_string(++number) + ".bin";
        constexpr std::size_t size = 200 * 1024;
        std::shared_ptr<StorageItem> source;
        if (c.kind == Kind::upload) {
            writeFile(from / name, patternBytes(size));
            source = everyChild(local.localFolder(from))[name];
        } else if (c.kind == Kind::folderDownload) {
            expectSuccess(folder()->createFolderRequest(name, std::nullopt), "create folder");
            source = child(list(folder()), name);
            ASSERT_TRUE(source);
            for (int i = 0; i < 5; ++i)
                upload(source, "f" + std::to_string(i), 20 * 1024);
        } else {
            upload(folder(), name, size);
            source = child(list(folder()), name);
        }
        ASSERT_TRUE(source);
        // As a window queues it: by path, into a local folder's path or a folder item.
        const auto queued = [&](const auto& destination) {
            const auto [path, fromLocalFiles] = queuedPath(source);
            return std::make_shared<MultiStoragesCopyOrMoveRequest>(std::vector{path}, fromLocalFiles, destination,
                                                                    accessor, noDelegate, false, false);
        };
        std::shared_ptr<StorageCopyRequestBase> request;
        std::string finalName = name;
        std::function<bool()> written;  // something lies under the final name
        if (c.kind == Kind::downloadAs) {
            finalName = "as-" + name;
            request = std::make_shared<SingleFileStorageCopyRequest>(source, into.string(), accessor, finalName,
                                                                     noDelegate, true, false, false);
        } else if (c.kind == Kind::upload) {
            request = queued(folder());
            written = [&] {
                folder()->clearChildren();
                return child(list(folder()), name) != nullptr;
            };
        } else if (c.kind == Kind::copyBetweenStorages) {
            request = queued(otherFolder);
            written = [&] { return other->exists("/in/" + name); };
        } else {
            request = queued(into.string());
        }
        if (!written)
            written = [&] { return fs::exists(fs::symlink_status(into / finalName)); };

        const auto before = transfers();
        const auto queue = std::make_shared<StorageRequestQueue>(2);
        queue->add(request);
        if (c.moment == Moment::queued) {
            queue->cancel(request);
        } else {
            atFirstTurnWhere(
                [request] {
                    return request->state() == StorageCopyRequestBase::State::copying
                        || request->state() == StorageCopyRequestBase::State::completed;
                },
                [queue, request] { queue->cancel(request); });
        }
        ASSERT_TRUE(pumpUntil([&] {
            const auto state = queue->state(*request);
            return state != StorageRequestState::waiting && state != StorageRequestState::processing;
        })) << "the request ends";
        const auto after = transfers();
        ASSERT_GE(after.size(), before.size());
        EXPECT_LE(after.size() - before.size(), c.transferRuns ? 1u : 0u)
            << "transfers after the cancel, the last: " << after.back();
        if (c.transferRuns && queue->state(*request) == StorageRequestState::completed) {
            EXPECT_TRUE(readFile(into / finalName) == patternBytes(size)) << "finished first, whole";
            continue;
        }
        EXPECT_TRUE(queue->state(*request) == StorageRequestState::canceled)
            << "state " << static_cast<int>(queue->state(*request).value_or(StorageRequestState::waiting));
        EXPECT_FALSE(written()) << "something lies under the name";
    }
}

}  // namespace testsupport
