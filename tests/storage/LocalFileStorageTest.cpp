/*
 * Tests local-disk storage items: how they build paths, which operations they offer, and how their
 * download, listing, upload and delete requests behave on real files in a temporary work folder.
 * ItemChain turns the work folder into a chain of items whose last one is returned by folder().
 * Each request runs through runRequest, and keptContract checks how the request completed. Uploads
 * are checked for replacing a file only when complete and for refusing names that would leave the
 * folder. One test installs a recording application to see when an upload from a remote storage
 * reports a download for that storage's account.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "lib/StringManager.h"
#include "storage/LocalFileEnumChildrenRequest.h"
#include "storage/LocalFileStorageItem.h"
#include "storage/StorageStreamCopy.h"
#include "support/MemoryStorage.h"
#include "support/MemoryStreams.h"
#include "support/LocalFiles.h"
#include "support/StorageTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Code = StorageError::Code;

class LocalFileStorageTest : public TempHomeTest {
protected:
    void SetUp() override { fs::create_directories(work()); }
    fs::path work() const { return home.path() / "work"; }
};

TEST_F(LocalFileStorageTest, ItemsAnswerPathsAndRefuseWhatTheDiskCannotDo)
{
    // Items built by hand need no disk access. localPath joins the names under "/" as they are,
    // spaces included.
    const auto root = std::make_shared<LocalFileStorageRootItem>();
    const auto ab = std::make_shared<LocalFileStorageItem>(root, true, "a b", 4096, std::nullopt);
    const auto c = std::make_shared<LocalFileStorageItem>(ab, false, "c", 3, std::nullopt);
    EXPECT_EQ(root->localPath(), "/");
    EXPECT_EQ(ab->localPath(), "/a b");
    EXPECT_EQ(c->localPath(), "/a b/c");
    EXPECT_EQ(root->name(), "");
    EXPECT_TRUE(root->isFolder());
    EXPECT_FALSE(root->size() || root->date() || root->children() || root->parent());
    EXPECT_EQ(c->publicURL(true), "");
    // A file item offers no capabilities and can neither take uploads nor be renamed. A folder
    // takes uploads and new folders, and the file can still be deleted.
    EXPECT_TRUE(c->capabilities().isEmpty());
    EXPECT_FALSE(c->canUpload() || c->canRename());
    EXPECT_TRUE(ab->canUpload() && ab->canCreateFolder() && c->canDelete());

    const auto sink = std::make_shared<MemoryWriteStream>();
    // Downloading a folder, renaming, and reading or setting permissions are not supported. Each
    // of these requests still completes normally and fails with the same networkError "invalid
    // request".
    for (const auto& request : {ab->downloadRequest(std::nullopt, sink, "s", false), c->renameRequest("d"),
                                c->getPermissionRequest(), c->setPermissionRequest(StoragePermission::public_)}) {
        const auto outcome = runRequest(request);
        EXPECT_TRUE(outcome.keptContract()) << outcome.summary();
        EXPECT_EQ(outcome.error, StorageError(Code::networkError, "invalid request"));
    }
}

TEST_F(LocalFileStorageTest, DownloadReadsTheItemOrAPathBelowIt)
{
    fs::create_directories(work() / "x");
    writeFile(work() / "x" / "y.txt", patternBytes(20));
    const ItemChain chain(work());
    const auto sink = std::make_shared<MemoryWriteStream>();
    // The path is resolved below the folder item, so x/y.txt reads work/x/y.txt.
    EXPECT_FALSE(runRequest(chain.folder()->downloadRequest("x/y.txt", sink, "s", true)).error);
    EXPECT_TRUE(sink->data() == patternBytes(20));
}

TEST_F(LocalFileStorageTest, ListingHidesDotNamesFollowsLinksForFoldersAndReportsMissingFolders)
{
    // Two dot entries, a file and a folder, which the listing must hide; this leaves a.txt, real
    // and link.
    writeFile(work() / ".DS_Store", {1});
    fs::create_directories(work() / ".git");
    writeFile(work() / "a.txt", patternBytes(7));
    fs::create_directories(work() / "real");
    fs::create_directory_symlink(work() / "real", work() / "link");
    const ItemChain chain(work());
    const auto folder = chain.folder();

    const auto request = folder->enumChildrenRequest();
    EXPECT_EQ(request->progress(), 0.0);
    const auto outcome = runRequest(request);
    EXPECT_TRUE(outcome.keptContract()) << outcome.summary();
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(request->progress(), 100.0);
    ASSERT_TRUE(folder->children());
    std::map<std::string, std::shared_ptr<StorageItem>> byName;
    const auto children = *folder->children();
    for (const auto& child : children)
        byName[child->name()] = child;
    // Three entries, because both dot names are left out.
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName["a.txt"]->size(), std::optional<std::uint64_t>(7));
    EXPECT_FALSE(byName["a.txt"]->isFolder());
    EXPECT_TRUE(byName["real"]->isFolder());
    EXPECT_TRUE(byName["real"]->size().has_value()) << "a folder entry carries its own size";
    EXPECT_TRUE(byName["link"]->isFolder()) << "a link to a folder lists as a folder";
    EXPECT_EQ(byName["a.txt"]->parent(), folder);
    // A child's localPath is its parent's path plus its own name.
    EXPECT_EQ(std::static_pointer_cast<LocalFileStorageItem>(byName["a.txt"])->localPath(), (work() / "a.txt").string());

    // A missing folder: an error, and an empty list rather than none.
    fs::remove_all(work() / "real");
    // Once real is gone the link points nowhere, so listing it hits a missing folder.
    const auto missing = std::static_pointer_cast<LocalFileStorageItem>(byName["link"]);
    const auto failed = runRequest(missing->enumChildrenRequest());
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), Code::fileOrFolderRemoved);
    ASSERT_TRUE(missing->children());
    EXPECT_TRUE(missing->children()->empty());

    // Skipped when running as root, because permission bits do not stop root from reading the
    // folder.
    if (geteuid() != 0) {
        fs::create_directories(work() / "closed");
        fs::permissions(work() / "closed", fs::perms::none);
        const auto closed = std::make_shared<LocalFileStorageItem>(folder, true, "closed", 0, std::nullopt);
        const auto refused = runRequest(closed->enumChildrenRequest());
        // Permissions are put back before the assertions, so a failure cannot leave behind a
        // folder that the test cleanup is unable to remove.
        fs::permissions(work() / "closed", fs::perms::owner_all);
        ASSERT_TRUE(refused.error) << "an unreadable folder is not an empty one";
        // A refused folder is fileCreationError, which keeps it apart from the fileOrFolderRemoved
        // of a missing one.
        EXPECT_EQ(refused.error->code(), Code::fileCreationError);
    }
}

TEST_F(LocalFileStorageTest, AnEntryRemovedWhileListingIsSkipped)
{
    for (const char* name : {"a", "b", "c"})
        writeFile(work() / name, {1});
    // readFolder calls the callback with each name it reads. The first of a or b to come up
    // deletes the other one, which is then gone when its turn comes. The listing must drop that
    // entry without reporting an error.
    const auto listing = LocalFileEnumChildrenRequest::readFolder(work().string(), [&](const std::string& name) {
        if (name == "a" || name == "b")
            fs::remove(work() / (name == std::string("a") ? "b" : "a"));
    });
    EXPECT_FALSE(listing.error);
    ASSERT_EQ(listing.entries.size(), 2u) << "one of a and b went, c stays";
    EXPECT_TRUE(std::any_of(listing.entries.begin(), listing.entries.end(), [](const auto& e) { return e.name == "c"; }));
}

TEST_F(LocalFileStorageTest, UploadReplacesOnlyWhenCompleteAndRefusesNamesThatLeaveTheFolder)
{
    writeFile(work() / "doc.pdf", patternBytes(50, 1));
    const ItemChain chain(work());
    const auto folder = chain.folder();

    // A failing source leaves the old file as it was.
    const std::size_t size = STORAGE_STREAM_COPY_CHUNK_SIZE + 100;
    // One chunk plus 100 bytes needs two reads of data, and the second read fails, so the failure
    // comes after a full chunk has been copied.
    const auto failing = std::make_shared<MemoryReadStream>(patternBytes(size));
    failing->failRead(2, StorageError(Code::networkError, "lost"));
    auto outcome = runRequest(folder->uploadRequest(failing, "src", "doc.pdf", false));
    ASSERT_TRUE(outcome.error);
    // The source's own message is passed through unchanged.
    EXPECT_EQ(outcome.error->nativeMessage(), "lost");
    EXPECT_TRUE(readFile(work() / "doc.pdf") == patternBytes(50, 1));
    // No temporary file is left next to doc.pdf.
    EXPECT_EQ(names(work()), (std::vector<std::string>{"doc.pdf"}));

    // A complete one replaces it; the stream stays with its maker.
    const auto source = std::make_shared<MemoryReadStream>(patternBytes(size, 2));
    const auto request = folder->uploadRequest(source, "src", "doc.pdf", false);
    outcome = runRequest(request);
    EXPECT_TRUE(outcome.keptContract()) << outcome.summary();
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(readFile(work() / "doc.pdf") == patternBytes(size, 2));
    EXPECT_EQ(request->progress(), 100.0);

    // Each name is a dot entry, is empty, holds a separator or a NUL byte, or climbs out of the
    // folder. Both upload and create folder must refuse every one of them with fileCreationError.
    for (const std::string& name : std::vector<std::string>{"..", ".", "", "a/b", std::string("a\0b", 3), "../escape"}) {
        const auto refused = runRequest(folder->uploadRequest(std::make_shared<MemoryReadStream>(patternBytes(3)),
                                                              "src", name, false));
        ASSERT_TRUE(refused.error) << name;
        EXPECT_EQ(refused.error->code(), Code::fileCreationError) << name;
        const auto folderRefused = runRequest(folder->createFolderRequest(name, std::nullopt));
        ASSERT_TRUE(folderRefused.error) << name;
        EXPECT_EQ(folderRefused.error->code(), Code::fileCreationError) << name;
    }
    EXPECT_EQ(names(work()), (std::vector<std::string>{"doc.pdf"}));
    // The temporary home still holds only its three folders, so nothing was written above work.
    EXPECT_EQ(names(home.path()), (std::vector<std::string>{"config", "data", "work"})) << "nothing outside";
}

TEST_F(LocalFileStorageTest, UploadFromARemoteStorageRecordsOneDownloadForItsAccount)
{
    // Installs an application that records download reports, so the test can see what each upload
    // reports.
    const auto application = RecordingApplication::install();
    const auto remote = MemoryStorage::make();
    remote->putFile("/f.txt", patternBytes(5));
    const auto remoteRoot = remote->makeRoot("S3 account");
    // Listing the remote root fills its children, which gives an item for f.txt to tag streams
    // with.
    ASSERT_FALSE(runRequest(remoteRoot->enumChildrenRequest()).error);
    const auto remoteFile = remoteRoot->children()->front();
    const auto account = makeAccountToken();
    application->setAccount(remoteRoot, account);
    const auto localSource = std::make_shared<LocalFileStorageItem>(std::make_shared<LocalFileStorageRootItem>(), false,
                                                                    "x", 1, std::nullopt);
    const ItemChain chain(work());

    struct Case {
        const char* name;
        std::shared_ptr<StorageItem> source;
        bool notifies;
        bool fails;
        bool recorded;
    };
    // Only the first row is recorded. The source item must come from the remote storage that has
    // an account, the caller must ask for notification, and the copy must succeed.
    const std::vector<Case> cases = {
        {"remote, notifies", remoteFile, true, false, true},
        {"remote, quiet", remoteFile, false, false, false},
        {"remote, fails", remoteFile, true, true, false},
        {"local source", localSource, true, false, false},
        {"no source item", nullptr, true, false, false},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so the count below belongs to that row alone.
        application->records.clear();
        // The stream is tagged with the row's source item; a null tag is the no-source case.
        const auto stream = std::make_shared<MemoryReadStream>(patternBytes(5), c.source);
        if (c.fails)
            stream->failRead(1, StorageError(Code::networkError, "x"));
        const auto outcome = runRequest(chain.folder()->uploadRequest(stream, "src", "in.txt", c.notifies));
        EXPECT_EQ(outcome.error.has_value(), c.fails) << c.name;
        ASSERT_EQ(application->records.size(), c.recorded ? 1u : 0u) << c.name;
        if (!c.recorded)
            continue;
        const auto& record = application->records.front();
        EXPECT_EQ(record.account, account);
        ASSERT_EQ(record.notifies.size(), 1u);
        const auto& notify = *record.notifies.front();
        const std::string path = (work() / "in.txt").string();
        EXPECT_TRUE(notify.valid);
        // The report is a download of the new local file. Both path and localPath are the absolute
        // target path, there is no room, id or meta, and the message comes in English and
        // Japanese.
        EXPECT_EQ(notify.action, VellumcrateNotify::Action::download);
        EXPECT_EQ(notify.path, path);
        EXPECT_EQ(notify.localPath, path);
        EXPECT_EQ(notify.room, "");
        EXPECT_FALSE(notify.id || notify.meta);
        EXPECT_EQ(notify.message.en, StringManager::shared().string(Language::en, StringID::downloadNotificationMessage));
        EXPECT_EQ(notify.message.ja, StringManager::shared().string(Language::ja, StringID::downloadNotificationMessage));
    }
}

TEST_F(LocalFileStorageTest, DeleteRemovesFilesFoldersAndLinksButNotWhatLinksPointTo)
{
    fs::create_directories(work() / "target" / "inner");
    writeFile(work() / "target" / "inner" / "keep", {1});
    fs::create_directory_symlink(work() / "target", work() / "link");
    fs::create_directories(work() / "tree" / "sub");
    writeFile(work() / "tree" / "sub" / "f", {1});
    const ItemChain chain(work());
    // Every item is built as a folder, including the link.
    const auto item = [&](const char* name) {
        return std::make_shared<LocalFileStorageItem>(chain.folder(), true, name, 0, std::nullopt);
    };

    // Deleting the link must remove only the link: symlink_status looks at the link itself, and
    // the file inside the target must stay.
    auto outcome = runRequest(item("link")->deleteRequest(true));
    EXPECT_TRUE(outcome.keptContract()) << outcome.summary();
    EXPECT_FALSE(outcome.error);
    EXPECT_FALSE(fs::exists(fs::symlink_status(work() / "link")));
    EXPECT_TRUE(fs::exists(work() / "target" / "inner" / "keep"));

    // A folder tree with contents is removed in one request.
    EXPECT_FALSE(runRequest(item("tree")->deleteRequest(false)).error);
    EXPECT_FALSE(fs::exists(work() / "tree"));

    outcome = runRequest(item("missing")->deleteRequest(false));
    ASSERT_TRUE(outcome.error);
    // Deleting something that does not exist fails with fileCreationError.
    EXPECT_EQ(outcome.error->code(), Code::fileCreationError);
}

}  // namespace
