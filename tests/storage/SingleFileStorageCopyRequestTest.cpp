#include <gtest/gtest.h>
#include <thread>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/SingleFileStorageCopyRequest.h"
#include "storage/StorageCopyRequestDelegate.h"
#include "support/MemoryStorage.h"
#include "support/MemoryStreams.h"
#include "support/StorageTestSupport.h"

// The single-file copy and the copy base's steps, between two in-memory storages.
namespace {

using namespace testsupport;
using Code = StorageError::Code;
using State = StorageCopyRequestBase::State;

// Answers every question at once, or keeps the answer for the test when `holds`, and
// records the names it was shown.
class Delegate final : public StorageCopyRequestDelegate {
public:
    void confirmOverwrite(const std::shared_ptr<StorageCopyRequestBase>& request, const std::string& name,
                          Answer answer) override
    {
        names.push_back(name);
        stateWhenAsked = request->state();
        if (holds)
            held = std::move(answer);
        else
            answer(result, doNotAsk);
    }

    bool holds = false;
    Answer held;
    OverwriteConfirmResult result = OverwriteConfirmResult::overwrite;
    bool doNotAsk = false;
    std::vector<std::string> names;
    State stateWhenAsked = State::waiting;
};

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

bool contains(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

class SingleFileStorageCopyRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        from->putFile("/docs/a.txt", content);
        to->putFolder("/in");
        file = find(find(fromRoot, "docs"), "a.txt");
        folder = find(toRoot, "in");
        from->clearCalls();
        to->clearCalls();
    }

    std::shared_ptr<SingleFileStorageCopyRequest> copy(bool moves = false, std::optional<std::string> name = {},
                                                       bool doNotConfirm = false)
    {
        return std::make_shared<SingleFileStorageCopyRequest>(file, folder, std::move(name), delegate,
                                                              doNotConfirm, moves, false);
    }

    const StorageBytes content = patternBytes(300 * 1024 + 5, 4);
    std::shared_ptr<MemoryStorage> from = MemoryStorage::make();
    std::shared_ptr<MemoryStorage> to = MemoryStorage::make();
    std::shared_ptr<MemoryStorageItem> fromRoot = from->makeRoot("From");
    std::shared_ptr<MemoryStorageItem> toRoot = to->makeRoot("To");
    std::shared_ptr<StorageItem> file;
    std::shared_ptr<StorageItem> folder;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

TEST_F(SingleFileStorageCopyRequestTest, CopiesThroughThePipeWithTitleAndProgress)
{
    const auto request = copy();
    const Language saved = SystemInfos::language();
    SystemInfos::setLanguage(Language::en);
    EXPECT_EQ(request->title(), StringManager::shared().string(Language::en, StringID::storageSingleFileCopyRequest,
                                                               {{"@SRC", "/docs/a.txt"}, {"@DST", "/in"}}));
    SystemInfos::setLanguage(saved);
    EXPECT_EQ(request->progress(), 0);
    EXPECT_EQ(request->state(), State::waiting);
    const auto outcome = runRequest(request);
    ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
    EXPECT_FALSE(outcome.error) << outcome.error->description();
    EXPECT_EQ(request->progress(), 100);
    EXPECT_EQ(request->state(), State::completed);
    EXPECT_TRUE(to->file("/in/a.txt") == content);
    EXPECT_TRUE(from->file("/docs/a.txt") == content) << "a copy keeps its source";
    EXPECT_TRUE(delegate->names.empty());
    EXPECT_TRUE(contains(to->calls(), "list /in")) << "the destination is listed for the name check";
}

TEST_F(SingleFileStorageCopyRequestTest, AnExistingNameAsksOnceAndTheAnswerDecides)
{
    struct Case {
        const char* label;
        OverwriteConfirmResult answer;
        bool doNotAsk;
        std::optional<std::string> newName;
        const char* existing;
        bool replaced;
    };
    const StorageBytes old(10, 0xEE);
    for (const auto& c : {
             Case{"overwrite", OverwriteConfirmResult::overwrite, false, {}, "/in/a.txt", true},
             Case{"overwrite, do not ask", OverwriteConfirmResult::overwrite, true, {}, "/in/a.txt", true},
             Case{"abort", OverwriteConfirmResult::abort, false, {}, "/in/a.txt", false},
             Case{"both", OverwriteConfirmResult::both, true, {}, "/in/a.txt", false},
             Case{"a new name asks about that name", OverwriteConfirmResult::abort, false, "b.txt", "/in/b.txt", false},
         }) {
        to->putFile(c.existing, old);
        delegate = std::make_shared<Delegate>();
        delegate->result = c.answer;
        delegate->doNotAsk = c.doNotAsk;
        const auto request = copy(false, c.newName);
        const auto outcome = runRequest(request);
        ASSERT_TRUE(outcome.keptContract()) << c.label << ": " << outcome.summary();
        EXPECT_EQ(delegate->names, std::vector<std::string>{"a.txt"}) << c.label << ": the source's name is shown";
        EXPECT_EQ(delegate->stateWhenAsked, State::confirming) << c.label;
        EXPECT_EQ(request->state(), State::completed) << c.label;
        EXPECT_EQ(request->doNotConfirm(), c.doNotAsk) << c.label << ": the choice is kept";
        if (c.replaced) {
            EXPECT_FALSE(outcome.error) << c.label;
            EXPECT_TRUE(to->file(c.existing) == content) << c.label;
        } else {
            ASSERT_TRUE(outcome.error) << c.label;
            EXPECT_EQ(*outcome.error, StorageError(Code::canceled, "")) << c.label;
            EXPECT_TRUE(to->file(c.existing) == old) << c.label << ": the destination is untouched";
            EXPECT_FALSE(contains(from->calls(), "download /docs/a.txt")) << c.label;
        }
        to->remove("/in/a.txt");
        to->remove("/in/b.txt");
        from->clearCalls();
    }
}

TEST_F(SingleFileStorageCopyRequestTest, NamesConflictInEitherUnicodeFormButNotInAnotherCase)
{
    from->putFile("/docs/caf\xC3\xA9.txt", content);
    const auto composed = find(find(fromRoot, "docs"), "caf\xC3\xA9.txt");
    to->putFile("/in/cafe\xCC\x81.txt", StorageBytes(1, 1));
    to->putFile("/in/A.TXT", StorageBytes(1, 1));
    delegate->result = OverwriteConfirmResult::abort;

    const auto other = runRequest(copy(false, std::string("a.txt")));
    EXPECT_FALSE(other.error) << "A.TXT and a.txt are two names";
    EXPECT_TRUE(delegate->names.empty());

    const auto request = std::make_shared<SingleFileStorageCopyRequest>(composed, folder, std::nullopt, delegate,
                                                                        false, false, false);
    const auto outcome = runRequest(request);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), Code::canceled);
    EXPECT_EQ(delegate->names, std::vector<std::string>{"caf\xC3\xA9.txt"});
}

TEST_F(SingleFileStorageCopyRequestTest, WithoutConfirmationOrDelegateNothingIsAsked)
{
    to->putFile("/in/a.txt", StorageBytes(1, 1));
    const auto silent = runRequest(copy(false, {}, true));
    EXPECT_FALSE(silent.error);
    EXPECT_FALSE(contains(to->calls(), "list /in")) << "no check, no listing";
    EXPECT_TRUE(to->file("/in/a.txt") == content);
    EXPECT_TRUE(delegate->names.empty());

    // A window that closed cannot answer: the existing file stays.
    to->putFile("/in/a.txt", StorageBytes(1, 1));
    const auto request = copy();
    delegate.reset();
    const auto orphan = runRequest(request);
    ASSERT_TRUE(orphan.keptContract()) << orphan.summary();
    ASSERT_TRUE(orphan.error);
    EXPECT_EQ(orphan.error->code(), Code::canceled);
    EXPECT_TRUE(to->file("/in/a.txt") == StorageBytes(1, 1));
}

TEST_F(SingleFileStorageCopyRequestTest, AMoveDeletesTheSourceOnlyAfterBothSidesSucceeded)
{
    const auto outcome = runRequest(copy(true));
    ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(to->file("/in/a.txt") == content);
    EXPECT_FALSE(from->exists("/docs/a.txt"));
    const auto calls = from->calls();
    const auto completedDownload = std::find(calls.begin(), calls.end(), "complete download /docs/a.txt");
    const auto deleted = std::find(calls.begin(), calls.end(), "delete /docs/a.txt");
    ASSERT_NE(deleted, calls.end());
    EXPECT_LT(completedDownload, deleted);
    EXPECT_TRUE(contains(to->calls(), "complete upload /in/a.txt"));

    // A failing upload keeps the source and reports the upload's error.
    from->putFile("/docs/a.txt", content);
    file = find(find(fromRoot, "docs"), "a.txt");
    to->remove("/in/a.txt");
    to->failWriteAt(2, StorageError(Code::quotaExceeded, "full"));
    const auto failed = runRequest(copy(true));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(*failed.error, StorageError(Code::quotaExceeded, "full"));
    EXPECT_TRUE(from->file("/docs/a.txt") == content);
    EXPECT_FALSE(to->exists("/in/a.txt"));
    EXPECT_EQ(failed.lastProgress, 100) << "the upload has completed, if badly";
}

TEST_F(SingleFileStorageCopyRequestTest, ACancelDuringTheTransferEndsCanceledAndKeepsTheSource)
{
    from->setChunkSize(4 * 1024);
    from->setDelay(std::chrono::milliseconds(2));
    const auto request = copy(true);
    const auto outcome = startRequest(request);
    ASSERT_TRUE(pumpUntil([&] { return contains(from->calls(), "download /docs/a.txt"); }));
    ASSERT_TRUE(pumpUntil([&] { return request->progress() > 0; }));
    request->cancel();
    ASSERT_TRUE(waitForCompletion(request, *outcome));
    ASSERT_TRUE(outcome->keptContract()) << outcome->summary();
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), Code::canceled);
    EXPECT_TRUE(from->file("/docs/a.txt") == content);
    EXPECT_FALSE(to->exists("/in/a.txt"));
    EXPECT_FALSE(contains(from->calls(), "delete /docs/a.txt"));
}

TEST_F(SingleFileStorageCopyRequestTest, ACancelWhileTheQuestionIsOpenEndsTheCopyWhateverTheAnswer)
{
    const StorageBytes old(10, 0xEE);
    to->putFile("/in/a.txt", old);
    delegate->holds = true;
    const auto request = copy();
    const auto outcome = startRequest(request);
    ASSERT_TRUE(pumpUntil([&] { return delegate->held != nullptr; }));
    request->cancel();
    delegate->held(OverwriteConfirmResult::overwrite, false);
    ASSERT_TRUE(waitForCompletion(request, *outcome));
    ASSERT_TRUE(outcome->keptContract()) << outcome->summary();
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), Code::canceled);
    EXPECT_TRUE(to->file("/in/a.txt") == old) << "the destination is untouched";
    EXPECT_FALSE(contains(from->calls(), "download /docs/a.txt"));
}

TEST_F(SingleFileStorageCopyRequestTest, AMoveCanceledAfterItsBytesArrivedKeepsItsSource)
{
    // Without a question the transfer starts inside execute. The main queue is not run
    // until the bytes are stored, so the cancel comes before either side's completion.
    const auto request = copy(true, {}, true);
    const auto outcome = startRequest(request);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!to->exists("/in/a.txt") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(to->exists("/in/a.txt"));
    request->cancel();
    ASSERT_TRUE(waitForCompletion(request, *outcome));
    ASSERT_TRUE(outcome->keptContract()) << outcome->summary();
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), Code::canceled);
    EXPECT_TRUE(from->file("/docs/a.txt") == content) << "the source stays";
    EXPECT_FALSE(contains(from->calls(), "delete /docs/a.txt"));
}

TEST_F(SingleFileStorageCopyRequestTest, ASourceThatChangedSinceItsListingFailsWithoutAPartialDestination)
{
    // Grown by one byte, grown by whole chunks past a chunk-aligned size, shrunk. A
    // slow source lets the upload take every listed byte before the extra ones come.
    from->setChunkSize(64 * 1024);
    from->setDelay(std::chrono::milliseconds(10));
    struct Case {
        const char* label;
        std::size_t listed;
        std::size_t now;
    };
    for (const auto& c : {Case{"grown", 100000, 100001}, Case{"grown past a chunk edge", 128 * 1024, 192 * 1024},
                          Case{"shrunk", 100000, 99999}}) {
        from->putFile("/docs/b.bin", patternBytes(c.listed));
        const auto listed = find(find(fromRoot, "docs"), "b.bin");
        from->putFile("/docs/b.bin", patternBytes(c.now));
        for (const bool moves : {false, true}) {
            const auto outcome = runRequest(std::make_shared<SingleFileStorageCopyRequest>(
                listed, folder, std::nullopt, delegate, true, moves, false));
            ASSERT_TRUE(outcome.keptContract()) << c.label << ": " << outcome.summary();
            ASSERT_TRUE(outcome.error) << c.label;
            EXPECT_EQ(outcome.error->code(), Code::networkError) << c.label << ": " << outcome.error->description();
            EXPECT_FALSE(to->exists("/in/b.bin")) << c.label;
            EXPECT_TRUE(from->file("/docs/b.bin") == patternBytes(c.now)) << c.label << ": the source stays";
        }
    }
}

TEST_F(SingleFileStorageCopyRequestTest, ACopyOntoItselfIsRefusedAndChangesNothing)
{
    const auto docs = file->parent();
    for (const bool moves : {false, true}) {
        for (const bool doNotConfirm : {false, true}) {
            from->clearCalls();
            const auto request = std::make_shared<SingleFileStorageCopyRequest>(file, docs, std::nullopt, delegate,
                                                                                doNotConfirm, moves, false);
            const auto outcome = runRequest(request);
            ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code(), Code::invalidPath);
            EXPECT_TRUE(from->calls().empty()) << "nothing was listed, read, written or deleted";
            EXPECT_TRUE(from->file("/docs/a.txt") == content);
        }
    }
    // The same folder reached through a fresh listing is the same place.
    const auto again = find(fromRoot, "docs");
    EXPECT_EQ(runRequest(std::make_shared<SingleFileStorageCopyRequest>(file, again, std::nullopt, delegate, true,
                                                                         true, false))
                  .error->code(),
              Code::invalidPath);
    // Another name in the same folder is a copy like any other.
    const auto renamed = runRequest(std::make_shared<SingleFileStorageCopyRequest>(file, docs, std::string("c.txt"),
                                                                                   delegate, true, true, false));
    EXPECT_FALSE(renamed.error);
    EXPECT_TRUE(from->file("/docs/c.txt") == content);
    EXPECT_FALSE(from->exists("/docs/a.txt"));
}

TEST_F(SingleFileStorageCopyRequestTest, AFailedListingOfTheDestinationEndsTheCopy)
{
    to->remove("/in");
    const auto request = copy();
    const auto outcome = runRequest(request);
    ASSERT_TRUE(outcome.keptContract()) << outcome.summary();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), Code::fileOrFolderRemoved);
    EXPECT_EQ(request->state(), State::completed);
    EXPECT_EQ(request->progress(), 0);
    EXPECT_FALSE(contains(from->calls(), "download /docs/a.txt"));
}

}  // namespace
