#include <QCryptographicHash>
#include <filesystem>
#include <gtest/gtest.h>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/InternalPathToStorageItem.h"
#include "storage/SingleFileStorageCopyRequest.h"
#include "storage/SingleFolderStorageCopyRequest.h"
#include "storage/SingleFolderStorageDeleteRequest.h"
#include "storage/StorageCopyRequestDelegate.h"
#include "support/MemoryStorage.h"
#include "support/MemoryStreams.h"
#include "support/StorageTestSupport.h"
#include "support/LocalFiles.h"

// Single-file copies that read or write the local disk through the pipe.
namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Code = StorageError::Code;

QByteArray sha256(const StorageBytes& data)
{
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())),
        QCryptographicHash::Sha256);
}

class LocalFileCopyTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        fs::create_directories(source());
        fs::create_directories(destination());
    }

    fs::path source() const { return home.path() / "from"; }
    fs::path destination() const { return home.path() / "to"; }

    // The listed item of a file in a local folder; the chain keeps its parents.
    std::shared_ptr<StorageItem> listed(const ItemChain& chain, const std::string& name)
    {
        EXPECT_FALSE(runRequest(chain.folder()->enumChildrenRequest()).error);
        for (const auto& child : chain.folder()->children().value_or(StorageItem::Children{})) {
            if (child->name() == name)
                return child;
        }
        ADD_FAILURE() << name << " not listed";
        return nullptr;
    }

    std::shared_ptr<SingleFileStorageCopyRequest> intoPath(const std::shared_ptr<StorageItem>& file,
                                                           const std::string& folder, bool moves)
    {
        return std::make_shared<SingleFileStorageCopyRequest>(file, folder, nullptr, std::nullopt,
                                                              std::weak_ptr<StorageCopyRequestDelegate>(), true, moves,
                                                              false);
    }
};

TEST_F(LocalFileCopyTest, FiftyMebibytesCopyByteExactIntoAFolderGivenByPath)
{
    const StorageBytes data = patternBytes(50 * 1024 * 1024 + 3, 5);
    writeFile(source() / "big.bin", data);
    const ItemChain chain(source());
    const auto file = listed(chain, "big.bin");
    ASSERT_TRUE(file);

    const std::string folder = destination().string() + "/";
    const auto request = intoPath(file, folder, false);
    const Language saved = SystemInfos::language();
    SystemInfos::setLanguage(Language::en);
    EXPECT_EQ(request->title(),
              StringManager::shared().string(Language::en, StringID::storageSingleFileCopyRequest,
                                             {{"@SRC", (source() / "big.bin").string()}, {"@DST", destination().string()}}))
        << "the path as given, less its trailing separator";
    SystemInfos::setLanguage(saved);

    const auto outcome = runRequest(request, std::chrono::seconds(120));
    ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
    ASSERT_FALSE(outcome.error) << outcome.error->description();
    EXPECT_EQ(sha256(readFile(destination() / "big.bin")), sha256(data));
    EXPECT_EQ(names(destination()), std::vector<std::string>{"big.bin"}) << "no temporary file is left";
    EXPECT_EQ(request->progress(), 100);
}

TEST_F(LocalFileCopyTest, AMoveOntoItselfIsRefusedAlsoThroughALinkedFolder)
{
    writeFile(source() / "a.txt", patternBytes(100));
    fs::create_directory_symlink(source(), destination() / "link");
    const ItemChain chain(source());
    const auto file = listed(chain, "a.txt");
    ASSERT_TRUE(file);

    for (const auto& folder : {source().string(), (destination() / "link").string() + "/"}) {
        const auto outcome = runRequest(intoPath(file, folder, true));
        ASSERT_TRUE(outcome.keptContract()) << folder << ": " << outcome.summary();
        ASSERT_TRUE(outcome.error) << folder;
        EXPECT_EQ(outcome.error->code(), Code::invalidPath) << folder;
        EXPECT_TRUE(readFile(source() / "a.txt") == patternBytes(100)) << folder;
        EXPECT_EQ(names(source()), std::vector<std::string>{"a.txt"}) << folder;
    }

    const auto missing = runRequest(intoPath(file, (destination() / "nowhere").string(), false));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(*missing.error, StorageError(Code::fileOrFolderRemoved, ""));
}

TEST_F(LocalFileCopyTest, ALocalSourceThatGrewOrShrankLeavesNoDestination)
{
    for (const std::size_t now : {std::size_t{300001}, std::size_t{299999}}) {
        writeFile(source() / "c.bin", patternBytes(300000));
        const ItemChain chain(source());
        const auto file = listed(chain, "c.bin");
        ASSERT_TRUE(file);
        writeFile(source() / "c.bin", patternBytes(now));
        const auto outcome = runRequest(intoPath(file, destination().string(), true));
        ASSERT_TRUE(outcome.keptContract()) << now << ": " << outcome.summary();
        ASSERT_TRUE(outcome.error) << now;
        EXPECT_NE(outcome.error->code(), Code::canceled) << now << ": a failure, not a cancel";
        EXPECT_TRUE(names(destination()).empty()) << now;
        EXPECT_TRUE(readFile(source() / "c.bin") == patternBytes(now)) << now << ": the move kept its source";
    }
}

TEST_F(LocalFileCopyTest, ACancelLeavesNoPartialLocalFile)
{
    const auto storage = MemoryStorage::make();
    // 256 chunks of at least 2 ms each: the cancel comes well before the end.
    storage->putFile("/a.bin", patternBytes(4 * 1024 * 1024));
    storage->setChunkSize(16 * 1024);
    storage->setDelay(std::chrono::milliseconds(2));
    const auto root = storage->makeRoot();
    ASSERT_FALSE(runRequest(root->enumChildrenRequest()).error);
    const auto file = root->children()->front();
    storage->clearCalls();

    const auto request = intoPath(file, destination().string(), true);
    const auto outcome = startRequest(request);
    const auto calls = [&] { return storage->calls(); };
    ASSERT_TRUE(pumpUntil([&] { return calls().size() == 1 && calls().front() == "download /a.bin"; }));
    pumpFor(std::chrono::milliseconds(50));
    request->cancel();
    ASSERT_TRUE(waitForCompletion(request, *outcome));
    ASSERT_TRUE(outcome->keptContract()) << outcome->summary();
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), Code::canceled);
    EXPECT_EQ(storage->calls(), (std::vector<std::string>{"download /a.bin", "cancel download /a.bin",
                                                          "complete download /a.bin"}));
    EXPECT_TRUE(names(destination()).empty()) << "neither the file nor its temporary sibling stays";
    EXPECT_TRUE(storage->exists("/a.bin"));
}

// The item of a local path as the application resolves a dropped or typed path.
std::shared_ptr<StorageItem> resolved(const fs::path& path, std::shared_ptr<StorageItem>& root)
{
    const auto lookup = std::make_shared<InternalPathToStorageItem>(path.string(), true, nullptr);
    std::shared_ptr<StorageItem> item;
    std::optional<StorageError> error;
    bool done = false;
    lookup->execute([&](std::shared_ptr<StorageItem> found, std::shared_ptr<StorageItem> foundRoot,
                        std::optional<StorageError> failure) {
        item = std::move(found);
        root = std::move(foundRoot);
        error = std::move(failure);
        done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_FALSE(error) << path << ": " << error->description();
    return item;
}

// Answers every question with `result` and counts them.
class CountingDelegate final : public StorageCopyRequestDelegate {
public:
    explicit CountingDelegate(OverwriteConfirmResult result) : m_result(result) {}
    void confirmOverwrite(const std::shared_ptr<StorageCopyRequestBase>&, const std::string& name,
                          Answer answer) override
    {
        names.push_back(name);
        answer(m_result, false);
    }
    std::vector<std::string> names;

private:
    const OverwriteConfirmResult m_result;
};

TEST_F(LocalFileCopyTest, AFileLinkListsWithItsTargetsSizeAndCopiesOrMovesItsBytes)
{
    const fs::path outside = home.path() / "outside";
    fs::create_directories(outside);
    const StorageBytes data = patternBytes(70000, 9);
    writeFile(outside / "target.bin", data);
    fs::create_symlink(outside / "target.bin", source() / "link.bin");
    fs::create_symlink(outside / "gone.bin", source() / "dangling.bin");

    const ItemChain chain(source());
    const auto dangling = listed(chain, "dangling.bin");
    ASSERT_TRUE(dangling);
    EXPECT_EQ(dangling->size(), std::optional<std::uint64_t>((outside / "gone.bin").string().size()))
        << "a dangling link keeps its own size";

    for (const bool moves : {false, true}) {
        SCOPED_TRACE(moves ? "move" : "copy");
        const auto link = listed(chain, "link.bin");
        ASSERT_TRUE(link);
        EXPECT_EQ(link->size(), std::optional<std::uint64_t>(data.size()));
        const auto outcome = runRequest(intoPath(link, destination().string(), moves));
        ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
        ASSERT_FALSE(outcome.error) << outcome.error->description();
        EXPECT_TRUE(readFile(destination() / "link.bin") == data);
        EXPECT_FALSE(fs::is_symlink(destination() / "link.bin")) << "the bytes arrive, not the link";
        EXPECT_TRUE(readFile(outside / "target.bin") == data) << "the target is untouched";
        EXPECT_EQ(fs::is_symlink(source() / "link.bin"), !moves) << "a move takes the link itself";
        fs::remove(destination() / "link.bin");
    }
}

TEST_F(LocalFileCopyTest, AHiddenFileResolvesByItsPathAndCopies)
{
    const StorageBytes data = patternBytes(5000, 3);
    writeFile(source() / ".bashrc", data);
    std::shared_ptr<StorageItem> root;
    const auto file = resolved(source() / ".bashrc", root);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), std::optional<std::uint64_t>(data.size()));
    const auto outcome = runRequest(intoPath(file, destination().string(), false));
    ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
    ASSERT_FALSE(outcome.error) << outcome.error->description();
    EXPECT_TRUE(readFile(destination() / ".bashrc") == data);
}

TEST_F(LocalFileCopyTest, CopyingOntoAHiddenNameAsksOnceAndNoKeepsTheOldBytes)
{
    const StorageBytes fresh = patternBytes(900, 1);
    const StorageBytes old = patternBytes(400, 2);
    writeFile(source() / ".env", fresh);
    writeFile(destination() / ".env", old);
    const ItemChain chain(source());
    const auto file = std::make_shared<LocalFileStorageItem>(chain.folder(), false, ".env", fresh.size(), std::nullopt);

    struct Case {
        OverwriteConfirmResult answer;
        const StorageBytes& after;
    };
    for (const auto& c : {Case{OverwriteConfirmResult::abort, old}, Case{OverwriteConfirmResult::overwrite, fresh}}) {
        const auto delegate = std::make_shared<CountingDelegate>(c.answer);
        const auto outcome = runRequest(std::make_shared<SingleFileStorageCopyRequest>(
            file, destination().string(), nullptr, std::nullopt, delegate, false, false, false));
        ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
        EXPECT_EQ(delegate->names, std::vector<std::string>{".env"}) << "asked once, like any other name";
        EXPECT_EQ(outcome.error ? std::optional(outcome.error->code()) : std::nullopt,
                  c.answer == OverwriteConfirmResult::abort ? std::optional(Code::canceled) : std::nullopt);
        EXPECT_TRUE(readFile(destination() / ".env") == c.after);
    }
}

TEST_F(LocalFileCopyTest, AFolderDeleteTakesALinkToAFolderAsALinkAtAnyDepth)
{
    const fs::path outside = home.path() / "outside";
    struct Case {
        const char* label;
        fs::path link;     // made to point at `outside`
        fs::path deleted;  // the folder the request is given
    };
    for (const auto& c : {Case{"the folder is a link", source() / "link", source() / "link"},
                          Case{"a link two levels down", source() / "top" / "mid" / "link", source() / "top"}}) {
        SCOPED_TRACE(c.label);
        fs::create_directories(outside / "sub");
        writeFile(outside / "keep.txt", patternBytes(10));
        writeFile(outside / "sub" / "deep.txt", patternBytes(20));
        writeFile(outside / ".hidden", patternBytes(30));
        fs::create_directories(c.link.parent_path());
        fs::create_directory_symlink(outside, c.link);

        const ItemChain chain(c.deleted.parent_path());
        const auto folder = listed(chain, c.deleted.filename().string());
        ASSERT_TRUE(folder);
        const auto outcome = runRequest(std::make_shared<SingleFolderStorageDeleteRequest>(folder, false));
        ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
        EXPECT_FALSE(outcome.error) << outcome.error->description();
        EXPECT_FALSE(fs::exists(fs::symlink_status(c.deleted)));
        EXPECT_TRUE(names(source()).empty());
        EXPECT_TRUE(readFile(outside / "keep.txt") == patternBytes(10));
        EXPECT_TRUE(readFile(outside / "sub" / "deep.txt") == patternBytes(20));
        EXPECT_TRUE(readFile(outside / ".hidden") == patternBytes(30));
        fs::remove_all(outside);
    }
}

TEST_F(LocalFileCopyTest, AFolderDeleteCanceledWhileItListsDeletesNothing)
{
    fs::create_directories(source() / "f" / "sub");
    writeFile(source() / "f" / "a.txt", patternBytes(10));
    writeFile(source() / "f" / "sub" / "b.txt", patternBytes(20));
    const ItemChain chain(source());
    const auto folder = listed(chain, "f");
    ASSERT_TRUE(folder);
    // A local listing runs to its end whatever it is told: the cancel must outlast it.
    const auto request = std::make_shared<SingleFolderStorageDeleteRequest>(folder, false);
    const auto outcome = startRequest(request);
    request->cancel();
    ASSERT_TRUE(waitForCompletion(request, *outcome));
    ASSERT_TRUE(outcome->keptContract()) << outcome->summary();
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), StorageError::Code::canceled);
    EXPECT_TRUE(readFile(source() / "f" / "a.txt") == patternBytes(10));
    EXPECT_TRUE(readFile(source() / "f" / "sub" / "b.txt") == patternBytes(20));
}

// The dot names among the cached children of `item` and of every cached folder below
// it, as paths; nothing is listed.
std::vector<std::string> cachedDotNames(const std::shared_ptr<StorageItem>& item, const std::string& path = "")
{
    std::vector<std::string> found;
    for (const auto& child : item->children().value_or(StorageItem::Children{})) {
        const std::string childPath = path + "/" + child->name();
        if (child->name().front() == '.')
            found.push_back(childPath);
        const auto below = cachedDotNames(child, childPath);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

TEST_F(LocalFileCopyTest, WhatCopiesMovesDeletesAndPathLookupsListKeepsDotNamesOutOfWhatAWindowShows)
{
    using Checked = std::vector<std::shared_ptr<StorageItem>>;
    // Each runs one engine walk over source()/"project" and answers the folders whose
    // cached children a window would show next.
    struct Case {
        const char* label;
        std::function<Checked(const std::shared_ptr<StorageItem>& project, const std::shared_ptr<StorageItem>& to)>
            run;
    };
    const auto folderCopy = [](bool moves) {
        return [moves](const std::shared_ptr<StorageItem>& project, const std::shared_ptr<StorageItem>& to) {
            const auto outcome = runRequest(std::make_shared<SingleFolderStorageCopyRequest>(
                project, to, std::nullopt, std::weak_ptr<StorageCopyRequestDelegate>(), true, moves, false));
            EXPECT_TRUE(outcome.keptContract()) << outcome.summary();
            EXPECT_FALSE(outcome.error) << outcome.error->description();
            return Checked{project, to};
        };
    };
    const std::vector<Case> cases{
        {"copy", folderCopy(false)},
        {"move", folderCopy(true)},
        {"delete",
         [](const std::shared_ptr<StorageItem>& project, const std::shared_ptr<StorageItem>&) {
             const auto outcome = runRequest(std::make_shared<SingleFolderStorageDeleteRequest>(project, false));
             EXPECT_TRUE(outcome.keptContract()) << outcome.summary();
             EXPECT_FALSE(outcome.error) << outcome.error->description();
             return Checked{project};
         }},
        {"hidden path lookup",
         [this](const std::shared_ptr<StorageItem>&, const std::shared_ptr<StorageItem>&) {
             std::shared_ptr<StorageItem> root;
             const auto config = resolved(source() / "project" / ".git" / "config", root);
             EXPECT_TRUE(config && config->name() == "config");
             return Checked{root};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(source() / "project");
        fs::remove_all(destination());
        fs::create_directories(source() / "project" / ".git");
        fs::create_directories(source() / "project" / "sub");
        fs::create_directories(destination());
        writeFile(source() / "project" / ".git" / "config", patternBytes(30, 1));
        writeFile(source() / "project" / ".env", patternBytes(20, 2));
        writeFile(source() / "project" / "sub" / ".hidden", patternBytes(10, 3));
        writeFile(source() / "project" / "sub" / "b.txt", patternBytes(40, 4));
        writeFile(destination() / ".keep", patternBytes(5, 5));

        const ItemChain fromChain(source());
        const ItemChain toChain(destination());
        const auto project = listed(fromChain, "project");
        ASSERT_TRUE(project);
        for (const auto& folder : c.run(project, toChain.folder())) {
            EXPECT_EQ(cachedDotNames(folder), std::vector<std::string>{}) << "cached in " << folder->name();
            // A window lists a folder it shows again; that listing hides them as well.
            if (folder->children() && fs::is_directory(static_cast<LocalFileStorageItem&>(*folder).localPath())) {
                EXPECT_FALSE(runRequest(folder->enumChildrenRequest()).error);
                EXPECT_EQ(cachedDotNames(folder), std::vector<std::string>{}) << "listed in " << folder->name();
            }
        }
    }
}

}  // namespace
