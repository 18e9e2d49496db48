/*
 * Resolves path lists through a RootsAccessor that holds two in-memory roots named A and B, so the
 * first component of a path such as "/A/y/z" picks the account. The fixture seeds both accounts,
 * finds B's folder "in" as the copy destination and clears the call logs, so each test checks only
 * its own calls through callsOf. The tests check that sources are resolved before any transfer,
 * that a failing or canceled child stops the children after it, and how a cancel arriving after
 * the last piece of work is reported. CancelOnRemoval and atFirstTurnWhere time those cancels.
 */
#include <gtest/gtest.h>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/MultiStoragesCopyOrMoveRequest.h"
#include "storage/MultiStoragesDeleteRequest.h"
#include "storage/SingleFolderStorageDeleteRequest.h"
#include "storage/StorageCopyRequestDelegate.h"
#include "storage/StorageItemDelegate.h"
#include "storage/StorageItemUtil.h"
#include "support/MemoryStorage.h"
#include "support/MemoryStreams.h"
#include "support/StorageTestSupport.h"

// Copies, moves and deletes of several paths across two in-memory accounts, and the
// recursive folder delete.
namespace {

using namespace testsupport;
using Code = StorageError::Code;

using Accessor = RootsAccessor;

// Records every name it is asked about and always answers overwrite with true as the second
// argument. The do-not-ask test shows that this answer keeps later children from asking again.
class Delegate final : public StorageCopyRequestDelegate {
public:
    void confirmOverwrite(const std::shared_ptr<StorageCopyRequestBase>&, const std::string& name,
                          Answer answer) override
    {
        names.push_back(name);
        answer(OverwriteConfirmResult::overwrite, true);
    }
    std::vector<std::string> names;
};

// Keeps the logged calls whose text starts with kind and a space; rfind from position 0 is a
// prefix test. For kind "delete", "delete /f" matches, while "deleteIfEmpty /f" and "complete
// delete /w" do not.
std::vector<std::string> callsOf(const std::shared_ptr<MemoryStorage>& storage, const std::string& kind)
{
    std::vector<std::string> found;
    for (const auto& call : storage->calls()) {
        if (call.rfind(kind + " ", 0) == 0)
            found.push_back(call);
    }
    return found;
}

// Cancels a request as soon as a child leaves an observed folder: the turn in which a
// deletion has done its work and its completion has not yet reached the request.
class CancelOnRemoval final : public StorageItemDelegate {
public:
    explicit CancelOnRemoval(std::shared_ptr<StorageRequest> request) : m_request(std::move(request)) {}
    void storageItemDidChange(const Item&) override {}
    void storageItemDidAddChild(const Item&, const Item&) override {}
    // Only a single-child removal cancels, and each such removal calls cancel again. A bulk
    // removal leaves the request running.
    void storageItemDidRemoveChild(const Item&, const Item&, std::size_t) override { m_request->cancel(); }
    void storageItemDidReplaceChild(const Item&, const Item&, const Item&) override {}
    void storageItemDidRemoveChildren(const Item&, const std::vector<Item>&) override {}

private:
    const std::shared_ptr<StorageRequest> m_request;
};

// Runs the request, cancelling it as soon as a child leaves `observed`.
RequestOutcome runCanceledOnRemovalFrom(const std::shared_ptr<StorageItem>& observed,
                                        const std::shared_ptr<StorageRequest>& request)
{
    // The canceler is attached only for this run, so a later request on the same item is not
    // canceled by it.
    const auto canceler = std::make_shared<CancelOnRemoval>(request);
    observed->addDelegate(canceler);
    auto outcome = runRequest(request);
    observed->removeDelegate(canceler.get());
    return outcome;
}

// The child of a folder by name, after listing the folder.
std::shared_ptr<StorageItem> listedChild(const std::shared_ptr<StorageItem>& folder, const std::string& name)
{
    // Lists first so that files put into the storage since an earlier listing are among the
    // children. A failed listing is recorded without stopping the test, and a missing name yields
    // nullptr.
    EXPECT_FALSE(runRequest(folder->enumChildrenRequest()).error);
    for (const auto& child : folder->children().value_or(StorageItem::Children{})) {
        if (child->name() == name)
            return child;
    }
    return nullptr;
}

class MultiStoragesRequestsTest : public ::testing::Test {
protected:
    // A holds /x and /y/z; B holds /w and the empty folder /in. The roots are added before any
    // path is resolved. B is listed so that "in" exists as an item to copy into, and the logs are
    // cleared after that listing.
    void SetUp() override
    {
        a->putFile("/x", patternBytes(100, 1));
        a->putFile("/y/z", patternBytes(200, 2));
        b->putFile("/w", patternBytes(300, 3));
        b->putFolder("/in");
        accessor->add(aRoot);
        accessor->add(bRoot);
        ASSERT_FALSE(runRequest(bRoot->enumChildrenRequest()).error);
        for (const auto& child : bRoot->children().value_or(StorageItem::Children{})) {
            if (child->name() == "in")
                into = child;
        }
        a->clearCalls();
        b->clearCalls();
    }

    std::shared_ptr<MultiStoragesCopyOrMoveRequest> copy(std::vector<std::string> paths, bool moves = false)
    {
        // Every copy made here targets /in on B and shares the fixture's accessor and delegate;
        // moves turns it into a move.
        return std::make_shared<MultiStoragesCopyOrMoveRequest>(std::move(paths), false, into, accessor, delegate,
                                                                moves, false);
    }

    std::shared_ptr<MemoryStorage> a = MemoryStorage::make();
    std::shared_ptr<MemoryStorage> b = MemoryStorage::make();
    std::shared_ptr<MemoryStorageItem> aRoot = a->makeRoot("A");
    std::shared_ptr<MemoryStorageItem> bRoot = b->makeRoot("B");
    std::shared_ptr<Accessor> accessor = std::make_shared<Accessor>();
    std::shared_ptr<StorageItem> into;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

TEST_F(MultiStoragesRequestsTest, PathListTextNamesAtMostFourPaths)
{
    struct Case {
        std::vector<std::string> paths;
        bool local;
        std::string text;
    };
    // From four paths on, only the first four are shown, followed by "...". Otherwise the root
    // name and any trailing slash are dropped, a root-only path stays as "/A1", local paths keep
    // their full form, and an empty list gives an empty text.
    for (const auto& c : std::vector<Case>{
             {{"/A/x", "/A/y/z", "/B/w"}, false, "x,y/z,w"},
             {{"/A/a", "/A/b", "/A/c", "/A/d"}, false, "a,b,c,d..."},
             {{"/A/a", "/A/b", "/A/c", "/A/d", "/A/e"}, false, "a,b,c,d..."},
             {{"/A1/docs/2017/", "/A1/notes.txt"}, false, "docs/2017,notes.txt"},
             {{"/A1/"}, false, "/A1"},
             {{"/home/u/a.txt", "/home/u/dir/"}, true, "/home/u/a.txt,/home/u/dir"},
             {{}, false, ""},
         }) {
        EXPECT_EQ(StorageItemUtil::pathListText(c.paths, c.local), c.text) << c.text;
    }
}

TEST_F(MultiStoragesRequestsTest, SourcesOfTwoStoragesAreResolvedThenCopiedInOrder)
{
    // /A/y/z lies inside /A/y/. After running, the title reads "x,y,w": the nested path is dropped
    // and the sources are reordered, and the uploads below follow that order.
    const auto request = copy({"/B/w", "/A/y/z", "/A/x", "/A/y/"}, true);
    // English is set only to compare titles, and it is restored before any ASSERT can end the test
    // early with the global setting changed.
    const Language saved = SystemInfos::language();
    SystemInfos::setLanguage(Language::en);
    EXPECT_EQ(request->title(), StringManager::shared().string(Language::en, StringID::storageMultiFileFolderCopyRequest,
                                                               {{"@SRC", "w,y/z,x,y..."}, {"@DST", "/in"}}));
    const auto outcome = runRequest(request);
    EXPECT_EQ(request->title(), StringManager::shared().string(Language::en, StringID::storageMultiFileFolderCopyRequest,
                                                               {{"@SRC", "x,y,w"}, {"@DST", "/in"}}))
        << "the reduced list, in its order";
    SystemInfos::setLanguage(saved);
    ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
    ASSERT_FALSE(outcome.error) << outcome.error->description();
    EXPECT_EQ(request->progress(), 100);
    // Folder y arrives as /in/y with its file, uploaded between x and w.
    EXPECT_EQ(callsOf(b, "upload"), (std::vector<std::string>{"upload /in/x", "upload /in/y/z", "upload /in/w"}));
    EXPECT_TRUE(b->file("/in/y/z") == patternBytes(200, 2));
    // A move removes every source, the whole folder y included.
    EXPECT_FALSE(a->exists("/y")) << "moved, folder included";
    EXPECT_FALSE(b->exists("/w"));
}

TEST_F(MultiStoragesRequestsTest, NothingIsCopiedWhenASourceIsMissingAndAFailingChildStopsTheRest)
{
    // One missing source fails the whole request before either account is asked for a download.
    const auto missing = runRequest(copy({"/A/x", "/A/gone", "/B/w"}));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(*missing.error, StorageError(Code::fileOrFolderRemoved, ""));
    EXPECT_TRUE(callsOf(a, "download").empty() && callsOf(b, "download").empty());

    // B's first write is the upload of x. Its error reaches the outcome unchanged, and w is never
    // downloaded.
    b->failWriteAt(1, StorageError(Code::quotaExceeded, "full"));
    const auto failing = runRequest(copy({"/A/x", "/B/w"}));
    ASSERT_TRUE(failing.error);
    EXPECT_EQ(*failing.error, StorageError(Code::quotaExceeded, "full"));
    EXPECT_EQ(callsOf(b, "download"), std::vector<std::string>{}) << "the second child never ran";

    // A root-only or empty path makes the list invalid, even next to a valid path.
    for (const auto& paths : {std::vector<std::string>{"/A/x", "/"}, std::vector<std::string>{""}}) {
        const auto nothing = runRequest(copy(paths));
        ASSERT_TRUE(nothing.error) << "a request over nothing is no success";
        EXPECT_EQ(nothing.error->code(), Code::invalidPath);
    }
}

TEST_F(MultiStoragesRequestsTest, ADoNotAskAnswerInTheFirstChildSilencesTheLaterQuestions)
{
    // Both destinations exist, yet only x is asked about; w is overwritten silently, as its new
    // content shows.
    b->putFile("/in/x", StorageBytes(1, 0));
    b->putFile("/in/w", StorageBytes(1, 0));
    const auto request = copy({"/A/x", "/B/w"});
    const auto outcome = runRequest(request);
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(delegate->names, std::vector<std::string>{"x"});
    EXPECT_TRUE(b->file("/in/w") == patternBytes(300, 3));
}

TEST_F(MultiStoragesRequestsTest, MultiDeleteResolvesEverythingFirstAndStopsAtTheFirstFailure)
{
    // Every path is resolved before any deletion, so even /A/x, listed before the missing path,
    // survives.
    const auto unresolvable = runRequest(std::make_shared<MultiStoragesDeleteRequest>(
        std::vector<std::string>{"/A/x", "/A/gone", "/B/w"}, accessor, false));
    ASSERT_TRUE(unresolvable.error);
    EXPECT_EQ(unresolvable.error->code(), Code::fileOrFolderRemoved);
    EXPECT_TRUE(a->exists("/x") && b->exists("/w")) << "nothing deleted";

    // Deletions run in list order and stop at the first failure: x is gone, y/z stays, and B logs
    // no delete.
    a->failRemoveOf("/y/z", StorageError(Code::networkError, "refused"));
    const auto failing = runRequest(std::make_shared<MultiStoragesDeleteRequest>(
        std::vector<std::string>{"/A/x", "/A/y/z", "/B/w"}, accessor, false));
    ASSERT_TRUE(failing.keptContract()) << failing.summary();
    ASSERT_TRUE(failing.error);
    EXPECT_EQ(*failing.error, StorageError(Code::networkError, "refused"));
    EXPECT_FALSE(a->exists("/x"));
    EXPECT_TRUE(a->exists("/y/z"));
    EXPECT_TRUE(callsOf(b, "delete").empty()) << "the third deletion never started";

    const auto nothing = runRequest(
        std::make_shared<MultiStoragesDeleteRequest>(std::vector<std::string>{"/B/w", "/"}, accessor, false));
    ASSERT_TRUE(nothing.error);
    EXPECT_TRUE(b->exists("/w"));

    // With A held, the deletion of /A/y/z is still pending when the cancel arrives. After release,
    // the request ends canceled and B's deletion never starts.
    a->hold();
    const auto request =
        std::make_shared<MultiStoragesDeleteRequest>(std::vector<std::string>{"/A/y/z", "/B/w"}, accessor, false);
    const auto canceled = startRequest(request);
    request->cancel();
    a->release();
    ASSERT_TRUE(waitForCompletion(request, *canceled));
    ASSERT_TRUE(canceled->error);
    EXPECT_EQ(canceled->error->code(), Code::canceled);
    EXPECT_TRUE(b->exists("/w"));
}

TEST_F(MultiStoragesRequestsTest, ADeleteCanceledAsOneDeletionEndsStartsNoFurtherDeletion)
{
    // The cancel fires as x leaves A's root, after its deletion did its work. The request still
    // ends canceled because /B/w was left undone.
    const auto outcome = runCanceledOnRemovalFrom(
        aRoot, std::make_shared<MultiStoragesDeleteRequest>(std::vector<std::string>{"/A/x", "/B/w"}, accessor, false));
    ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), Code::canceled);
    EXPECT_FALSE(a->exists("/x"));
    EXPECT_TRUE(b->exists("/w"));
    EXPECT_TRUE(callsOf(b, "delete").empty()) << "the second deletion never started";

    // The same inside one folder: the files after the first and the folder stay.
    a->putFile("/f/a.txt", patternBytes(1));
    a->putFile("/f/b.txt", patternBytes(1));
    const auto folder = listedChild(aRoot, "f");
    ASSERT_TRUE(folder);
    // Cancelled at the removal of a.txt, the folder delete leaves b.txt and the folder itself.
    const auto folderOutcome =
        runCanceledOnRemovalFrom(folder, std::make_shared<SingleFolderStorageDeleteRequest>(folder, false));
    ASSERT_TRUE(folderOutcome.keptContract()) << folderOutcome.summary();
    ASSERT_TRUE(folderOutcome.error);
    EXPECT_EQ(folderOutcome.error->code(), Code::canceled);
    EXPECT_FALSE(a->exists("/f/a.txt"));
    EXPECT_TRUE(a->exists("/f/b.txt") && a->exists("/f"));

    // A cancel as the last deletion ends leaves nothing undone: the request says so.
    a->putFile("/x", patternBytes(100, 1));
    // x is put back and listed so that it is a child of A's root again, and its removal triggers
    // the cancel.
    ASSERT_TRUE(listedChild(aRoot, "x"));
    const auto done = runCanceledOnRemovalFrom(
        aRoot, std::make_shared<MultiStoragesDeleteRequest>(std::vector<std::string>{"/A/x"}, accessor, false));
    EXPECT_FALSE(done.error);
    EXPECT_FALSE(a->exists("/x"));
}

TEST_F(MultiStoragesRequestsTest, ACancelAfterTheLastChildsWorkEndsAsASuccess)
{
    // Each into a folder of its own; the cancel comes in the turn after the calls named
    // last have completed: the last child's completion is posted and has not run.
    const struct {
        const char* name;
        std::vector<std::string> paths;
        bool moves;
        // The calls, per storage, that mark the last child's work as done; the cancel waits until
        // every one of them is logged.
        std::vector<std::pair<std::shared_ptr<MemoryStorage>, std::string>> lastCalls;
        std::vector<std::string> arrived;
    } cases[] = {
        {"two files copied", {"/A/x", "/B/w"}, false,
         {{b, "complete download /w"}, {b, "complete upload /to0/w"}}, {"/to0/x", "/to0/w"}},
        {"a folder copied", {"/A/y/"}, false,
         {{a, "complete download /y/z"}, {b, "complete upload /to1/y/z"}}, {"/to1/y/z"}},
        {"two files moved", {"/A/x", "/B/w"}, true, {{b, "complete delete /w"}}, {"/to2/x", "/to2/w"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // A fresh folder per case (to0, to1, to2) keeps one case's arrivals from counting in the
        // next.
        const std::string folder = "to" + std::to_string(i);
        b->putFolder("/" + folder);
        const auto destination = listedChild(bRoot, folder);
        ASSERT_TRUE(destination);
        const auto request = std::make_shared<MultiStoragesCopyOrMoveRequest>(c.paths, false, destination, accessor,
                                                                              delegate, c.moves, false);
        // Cancels in the first turn where every call in lastCalls appears in its storage's log.
        // For the moves, that call is B's "complete delete /w", the removal of the second source.
        atFirstTurnWhere(
            [&c] {
                return std::all_of(c.lastCalls.begin(), c.lastCalls.end(), [](const auto& last) {
                    const auto calls = last.first->calls();
                    return std::find(calls.begin(), calls.end(), last.second) != calls.end();
                });
            },
            [request] { request->cancel(); });
        const auto outcome = runRequest(request);
        ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
        EXPECT_FALSE(outcome.error) << outcome.error->description();
        for (const auto& path : c.arrived)
            EXPECT_TRUE(b->exists(path)) << path;
        // Copies keep both sources and moves remove them. The folder case is a copy, so x and w
        // from SetUp still exist then.
        EXPECT_EQ(a->exists("/x") && b->exists("/w"), !c.moves);
    }
}

TEST_F(MultiStoragesRequestsTest, FolderDeleteGoesDepthFirstAndStopsAtAFailure)
{
    a->putFile("/f/a.txt", patternBytes(1));
    a->putFile("/f/sub/b.txt", patternBytes(1));
    const auto folder = listedChild(aRoot, "f");
    ASSERT_TRUE(folder);
    a->clearCalls();
    const auto outcome = runRequest(std::make_shared<SingleFolderStorageDeleteRequest>(folder, false));
    ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
    ASSERT_FALSE(outcome.error);
    // The expected order is depth first: the folder's own file, then the subfolder's file and the
    // subfolder, and the folder last.
    EXPECT_EQ(callsOf(a, "delete"), (std::vector<std::string>{"delete /f/a.txt", "delete /f/sub/b.txt",
                                                              "delete /f/sub", "delete /f"}));

    // Only when empty: every folder, the nested one included, goes by its
    // only-when-empty delete.
    a->putFile("/f/a.txt", patternBytes(1));
    a->putFile("/f/sub/b.txt", patternBytes(1));
    a->clearCalls();
    ASSERT_FALSE(runRequest(std::make_shared<SingleFolderStorageDeleteRequest>(folder, false, true)).error);
    EXPECT_EQ(callsOf(a, "delete"), (std::vector<std::string>{"delete /f/a.txt", "delete /f/sub/b.txt"}));
    EXPECT_EQ(callsOf(a, "deleteIfEmpty"), (std::vector<std::string>{"deleteIfEmpty /f/sub", "deleteIfEmpty /f"}));
    EXPECT_FALSE(a->exists("/f"));

    a->putFile("/f/a.txt", patternBytes(1));
    a->putFile("/f/b.txt", patternBytes(1));
    a->putFile("/f/c.txt", patternBytes(1));
    // Files are deleted in order and the deletion stops at b.txt's failure, so a.txt is gone while
    // b.txt and c.txt remain.
    a->failRemoveOf("/f/b.txt", StorageError(Code::networkError, "refused"));
    const auto failing = runRequest(std::make_shared<SingleFolderStorageDeleteRequest>(folder, false));
    ASSERT_TRUE(failing.error);
    EXPECT_FALSE(a->exists("/f/a.txt"));
    EXPECT_TRUE(a->exists("/f/b.txt") && a->exists("/f/c.txt"));
}

}  // namespace
