#include <filesystem>
#include <gtest/gtest.h>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/SingleFolderStorageCopyRequest.h"
#include "storage/StorageCopyRequestDelegate.h"
#include "support/MemoryStorage.h"
#include "support/MemoryStreams.h"
#include "support/StorageTestSupport.h"
#include "support/LocalFiles.h"

// Folder copies and moves: against the in-memory storage for their order, and against
// the local disk for what a listing does not show and for links.
namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Code = StorageError::Code;
using State = StorageCopyRequestBase::State;

std::shared_ptr<StorageItem> find(const std::shared_ptr<StorageItem>& folder, const std::string& name)
{
    const auto outcome = runRequest(folder->enumChildrenRequest());
    EXPECT_TRUE(outcome.completed() && !outcome.error) << "list " << folder->displayName();
    for (const auto& child : folder->children().value_or(StorageItem::Children{})) {
        if (child->name() == name)
            return child;
    }
    ADD_FAILURE() << name << " is not in " << folder->displayName();
    return nullptr;
}

// The calls of one kind ("createFolder", "download", "delete", ...), in order.
std::vector<std::string> callsOf(const std::shared_ptr<MemoryStorage>& storage, const std::string& kind)
{
    std::vector<std::string> found;
    for (const auto& call : storage->calls()) {
        if (call.rfind(kind + " ", 0) == 0)
            found.push_back(call);
    }
    return found;
}

class Delegate final : public StorageCopyRequestDelegate {
public:
    void confirmOverwrite(const std::shared_ptr<StorageCopyRequestBase>&, const std::string& name,
                          Answer answer) override
    {
        names.push_back(name);
        answer(OverwriteConfirmResult::overwrite, names.size() == tickedAt);
    }
    std::size_t tickedAt = 0;  // the question (1-based) whose box is ticked
    std::vector<std::string> names;
};

class FolderCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        from->putFile("/src/a.txt", patternBytes(1000, 1));
        from->putFile("/src/b/c.txt", patternBytes(2000, 2));
        to->putFolder("/in");
        source = find(fromRoot, "src");
        folder = find(toRoot, "in");
        from->clearCalls();
        to->clearCalls();
    }

    std::shared_ptr<SingleFolderStorageCopyRequest> copy(bool moves, bool doNotConfirm = false)
    {
        return std::make_shared<SingleFolderStorageCopyRequest>(source, folder, std::nullopt, delegate,
                                                                doNotConfirm, moves, false);
    }

    std::shared_ptr<MemoryStorage> from = MemoryStorage::make();
    std::shared_ptr<MemoryStorage> to = MemoryStorage::make();
    std::shared_ptr<MemoryStorageItem> fromRoot = from->makeRoot("From");
    std::shared_ptr<MemoryStorageItem> toRoot = to->makeRoot("To");
    std::shared_ptr<StorageItem> source;
    std::shared_ptr<StorageItem> folder;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

TEST_F(FolderCopyTest, CopiesDepthFirstAndAMoveDeletesBottomUpOnlyWhatItMoved)
{
    const auto outcome = runRequest(copy(true));
    ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
    ASSERT_FALSE(outcome.error) << outcome.error->description();

    std::vector<std::string> order;
    for (const auto& call : to->calls()) {
        if (call.rfind("createFolder ", 0) == 0 || call.rfind("upload ", 0) == 0)
            order.push_back(call);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"createFolder /in/src", "upload /in/src/a.txt",
                                               "createFolder /in/src/b", "upload /in/src/b/c.txt"}));
    EXPECT_TRUE(to->file("/in/src/a.txt") == patternBytes(1000, 1));
    EXPECT_TRUE(to->file("/in/src/b/c.txt") == patternBytes(2000, 2));

    EXPECT_EQ(callsOf(from, "delete"), (std::vector<std::string>{"delete /src/a.txt", "delete /src/b/c.txt"}));
    EXPECT_EQ(callsOf(from, "deleteIfEmpty"),
              (std::vector<std::string>{"deleteIfEmpty /src/b", "deleteIfEmpty /src"}))
        << "folders go last, and only when emptied";
    EXPECT_FALSE(from->exists("/src"));
}

TEST_F(FolderCopyTest, ACancelAtTheThirdOfFiveChildrenStopsTheRest)
{
    from->remove("/src");
    for (int i = 1; i <= 5; ++i)
        from->putFile("/src/f" + std::to_string(i), patternBytes(64 * 1024));
    source = find(fromRoot, "src");
    from->setChunkSize(1024);
    from->setDelay(std::chrono::milliseconds(2));
    from->clearCalls();

    const auto request = copy(false, true);
    const auto outcome = startRequest(request);
    ASSERT_TRUE(pumpUntil([&] { return !callsOf(from, "download").empty() && callsOf(from, "download").back() == "download /src/f3"; }));
    request->cancel();
    ASSERT_TRUE(waitForCompletion(request, *outcome));
    ASSERT_TRUE(outcome->keptContract()) << outcome->summary();
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), Code::canceled);
    EXPECT_EQ(callsOf(from, "download"),
              (std::vector<std::string>{"download /src/f1", "download /src/f2", "download /src/f3"}));
    EXPECT_FALSE(to->exists("/in/src/f3"));
    EXPECT_EQ(request->state(), State::completed);
}

TEST_F(FolderCopyTest, TitleWhilePreparingAndProgressAsTheMeanOfTheChildren)
{
    const Language saved = SystemInfos::language();
    SystemInfos::setLanguage(Language::en);
    const std::string text = StringManager::shared().string(Language::en, StringID::storageMultiFileFolderCopyRequest,
                                                            {{"@SRC", "/src"}, {"@DST", "/in"}});
    from->remove("/src/b/c.txt");  // one file and one empty folder
    source = find(fromRoot, "src");
    const auto request = copy(false, true);
    EXPECT_EQ(request->title(), text);
    to->hold();
    const auto outcome = startRequest(request);
    EXPECT_EQ(request->title(),
              text + "(" + StringManager::shared().string(Language::en, StringID::storageRequestPreparing) + ")");
    to->release();
    ASSERT_TRUE(waitForCompletion(request, *outcome));
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(request->title(), text);
    EXPECT_EQ(request->progress(), 50) << "the empty folder has no children and reads 0";
    SystemInfos::setLanguage(saved);
}

TEST_F(FolderCopyTest, AFolderIntoItselfOrBelowItIsRefusedBeforeAnythingIsMade)
{
    const auto below = find(source, "b");
    for (const auto& [label, into] :
         {std::pair{"itself", source}, std::pair{"its subfolder", below}, std::pair<const char*, std::shared_ptr<StorageItem>>{"its parent under its name", fromRoot}}) {
        from->clearCalls();
        const auto outcome = runRequest(
            std::make_shared<SingleFolderStorageCopyRequest>(source, into, std::nullopt, delegate, true, true, false));
        ASSERT_TRUE(outcome.keptContract()) << label << ": " << outcome.summary();
        ASSERT_TRUE(outcome.error) << label;
        EXPECT_EQ(outcome.error->code(), Code::invalidPath) << label;
        EXPECT_TRUE(from->calls().empty()) << label << ": nothing was listed, made or deleted";
    }
    EXPECT_TRUE(from->file("/src/b/c.txt"));
}

TEST_F(FolderCopyTest, ADoNotAskAnswerSparesTheLaterChildren)
{
    to->putFile("/in/src/a.txt", StorageBytes(1, 0));
    to->putFile("/in/src/b/c.txt", StorageBytes(1, 0));
    delegate->tickedAt = 2;
    const auto request = copy(false);
    const auto outcome = runRequest(request);
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(delegate->names, (std::vector<std::string>{"src", "a.txt"}))
        << "the folder, then the first file, whose ticked box spares the subfolder's file";
    EXPECT_TRUE(request->doNotConfirm());
    EXPECT_TRUE(to->file("/in/src/b/c.txt") == patternBytes(2000, 2));
}

class LocalFolderMoveTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        fs::create_directories(home.path() / "from" / "src");
        fs::create_directories(home.path() / "to");
    }
    fs::path src() const { return home.path() / "from" / "src"; }
    fs::path to() const { return home.path() / "to"; }

    RequestOutcome move(bool moves)
    {
        const ItemChain fromChain(home.path() / "from");
        const ItemChain toChain(to());
        const auto folder = find(fromChain.folder(), "src");
        return runRequest(std::make_shared<SingleFolderStorageCopyRequest>(
            folder, toChain.folder(), std::nullopt, std::weak_ptr<StorageCopyRequestDelegate>(), true, moves, false));
    }
};

TEST_F(LocalFolderMoveTest, AMoveCarriesHiddenEntriesAndLeavesNothingBehind)
{
    writeFile(src() / "a.txt", patternBytes(10));
    fs::create_directories(src() / "sub");
    writeFile(src() / "sub" / "b.txt", patternBytes(20));
    fs::create_directories(src() / ".git");
    writeFile(src() / ".git" / "config", patternBytes(30));

    const auto outcome = move(true);
    ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
    EXPECT_FALSE(outcome.error) << outcome.error->description();
    EXPECT_FALSE(fs::exists(src()));
    EXPECT_TRUE(readFile(to() / "src" / ".git" / "config") == patternBytes(30));
    EXPECT_TRUE(readFile(to() / "src" / "a.txt") == patternBytes(10));
    EXPECT_TRUE(readFile(to() / "src" / "sub" / "b.txt") == patternBytes(20));
}

TEST_F(LocalFolderMoveTest, ALinkBackUpEndsTheCopyAndALinkOutIsCopiedButNeverEmptied)
{
    fs::create_directories(src() / "inner");
    fs::create_directory_symlink(src(), src() / "inner" / "up");
    const auto cycle = move(false);
    ASSERT_TRUE(cycle.keptContract()) << cycle.summary();
    ASSERT_TRUE(cycle.error) << "a link to an enclosing folder would copy for ever";
    EXPECT_EQ(cycle.error->code(), Code::invalidPath);
    fs::remove(src() / "inner" / "up");

    const fs::path outside = home.path() / "outside";
    fs::create_directories(outside);
    writeFile(outside / "keep.txt", patternBytes(40));
    fs::create_directory_symlink(outside, src() / "out");
    writeFile(src() / "a.txt", patternBytes(10));
    fs::remove_all(to() / "src");

    const auto moved = move(true);
    ASSERT_TRUE(moved.keptContract()) << moved.summary();
    EXPECT_FALSE(moved.error) << moved.error->description();
    EXPECT_TRUE(readFile(outside / "keep.txt") == patternBytes(40)) << "the link's target keeps its content";
    EXPECT_TRUE(readFile(to() / "src" / "out" / "keep.txt") == patternBytes(40));
    EXPECT_FALSE(fs::exists(fs::symlink_status(src()))) << "the link went with the moved folder";
}

}  // namespace
