// The storage window's commands that become queued requests, over the test S3 server
// and local temporary folders: the remove question, downloads, uploads, copies and
// moves, the error alert and the queue panel's buttons.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>

#include "account/AmazonS3CompatibleAccount.h"
#include "lib/Path.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/UT.h"
#include "storage/LocalFileStorageItem.h"
#include "storage/MultiStoragesCopyOrMoveRequest.h"
#include "storage/MultiStoragesDeleteRequest.h"
#include "storage/SingleFileStorageCopyRequest.h"
#include "storagewindow/ConfirmOverwriteWindow.h"
#include "storagewindow/StorageWindowPanels.h"
#include "storagewindow/iconview/StorageIconCollectionView.h"
#include "storagewindow/iconview/StorageIconView.h"
#include "storagewindow/iconview/StorageIconViewModel.h"
#include "lib/Constants.h"
#include "lib/view/PasteboardData.h"
#include "tests/storagewindow/ViewEventsTestSupport.h"
#include "support/S3TestServer.h"
#include "tests/storagewindow/StorageWindowTestSupport.h"

namespace {

using namespace storagewindowtest;
using namespace std::chrono_literals;
using Items = StorageViewAccessor::Items;
using testsupport::S3TestServer;

// Looks up the English text of a string id whatever the system language is; replacements fill
// placeholders such as {"@FILE", "a.txt"}.
std::string english(StringID id, const StringManager::Replacements& replacements = {})
{
    return StringManager::shared().string(Language::en, id, replacements);
}

// An unreadable or missing file reads as "<missing>", so a comparison fails and shows that value
// instead of stopping the test.
std::string readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

void writeFile(const QString& path, const std::string& data)
{
    // Parent folders are created first, so a path such as "dir/y.txt" works even when dir does not
    // exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // This ASSERT only leaves the helper; the caller goes on even if the file could not be opened.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data.data(), static_cast<qint64>(data.size()));
}

// Bytes that differ from file to file and are not all text.
std::string bytesOf(int seed, int size = 3000)
{
    std::string data(static_cast<std::size_t>(size), '\0');
    for (int i = 0; i < size; ++i)
        data[static_cast<std::size_t>(i)] = static_cast<char>((i * 31 + seed * 7) & 0xff);
    return data;
}

// The local disk under a name internal paths can address ("/Local/tmp/...").
class NamedLocalRoot final : public LocalFileStorageItem {
public:
    std::string displayName() const override { return "Local"; }
};

// An item that cannot be deleted.
class KeptItem final : public testsupport::StorageItemStub {
public:
    explicit KeptItem(std::string name) : m_name(std::move(name)) {}
    std::string displayName() const override { return m_name; }

private:
    const std::string m_name;
};

// Answers the choosers as the test says and records what was asked; the Desktop is
// the real one (the test moves HOME).
class ScriptedPanels final : public StorageWindowPanels {
public:
    // Every chooser answers synchronously, before returning, so the controller carries on inside
    // the call; asked records what was asked, in order.
    void chooseSaveFile(QWidget*, const std::string& name, PathAnswer answer) override
    {
        asked.push_back("save " + name);
        answer(pathAnswer);
    }
    void chooseFolder(QWidget*, PathAnswer answer) override
    {
        asked.push_back("folder");
        answer(pathAnswer);
    }
    void chooseUploadSources(QWidget*, PathsAnswer answer) override
    {
        asked.push_back("upload");
        answer(uploadAnswer);
    }
    std::string desktopPath() override
    {
        asked.push_back("desktop");
        // The real desktop path, which follows HOME once TempDesktop has moved it.
        return FileDialogPanels().desktopPath();
    }

    // nullopt answers act like a cancelled chooser.
    std::optional<std::string> pathAnswer;
    std::optional<std::vector<std::string>> uploadAnswer;
    std::vector<std::string> asked;
};

class ClosableController final : public StorageWindowViewController {
public:
    // Sets the controller's closed flag without closing the window; showError and confirmRemove
    // then show nothing and never complete.
    void markClosed() { m_closed = true; }
};

class CountingQueueDelegate final : public StorageRequestQueueDelegate {
public:
    // Counts each change notice from a queue it is added to.
    void storageRequestQueueDidChange(StorageRequestQueue&) override { ++notices; }
    int notices = 0;
};

// HOME (and so the Desktop) inside a temporary folder while it lives.
class TempDesktop {
public:
    // m_home is created before m_oldHome is read, since members are built in declaration order;
    // the destructor puts the old HOME back.
    TempDesktop() : m_oldHome(qgetenv("HOME")) { qputenv("HOME", m_home.path().toUtf8()); }
    ~TempDesktop() { qputenv("HOME", m_oldHome); }
    // Only the path is given; nothing here creates the Desktop folder, and one test checks that it
    // does not exist yet.
    QString desktop() const { return m_home.path() + "/Desktop"; }

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
};

class StorageWindowRequestsTest : public testsupport::S3ServerTest {
protected:
    void SetUp() override
    {
        S3ServerTest::SetUp();
        // The language is saved so that TearDown can restore it once the English-only checks are
        // done.
        m_savedLanguage = SystemInfos::language();
        SystemInfos::setLanguage(Language::en);
        for (const StorageViewType type : {StorageViewType::list, StorageViewType::icon}) {
            // Both view types become FakeStorageView, whose selected list the tests set directly;
            // the drop test clears the icon maker to get the real icon view.
            StorageViewFactory::setMaker(type, [type](QWidget* parent, StorageViewDelegate*, StorageViewAccessor*) {
                return new FakeStorageView(type, parent);
            });
        }
        ASSERT_TRUE(local.isValid() && elsewhere.isValid());
        // ASSERT_NO_FATAL_FAILURE stops SetUp when an ASSERT inside connectS3 fails, since that
        // ASSERT only leaves the helper.
        ASSERT_NO_FATAL_FAILURE(connectS3());
        app->roots[s3Account->id()] = s3Root;
        app->roots[localAccount->id()] = localRoot;
        // One at a time, so that a request can be held waiting behind another.
        app->queues[s3Account->id()] = std::make_shared<StorageRequestQueue>(1);
        // Ties the S3 root to its account in the recording application, which the saved-file test
        // reads back as the record's account.
        histories->setAccount(s3Root, s3Account);

        // A ClosableController, so that markClosed is available to the error test.
        controller = new ClosableController();
        controller->setPanels(panels);
        window = new StorageWindow(nullptr, controller);
        window->resize(800, 600);
        window->setAccessor(app);
        window->setDelegate(app);
        window->setAccounts({s3Account, localAccount});
        controller->openAccount(s3Account, std::nullopt, false);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    void TearDown() override
    {
        // Alerts and overwrite questions left open by a failed test are closed first, so that the
        // window can close and its requests can end.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) || qobject_cast<ConfirmOverwriteWindow*>(widget))
                widget->close();
        if (window)
            window->close();
        EXPECT_TRUE(gone(window));
        // Removes stalls and other faults, so that a held transfer can finish before the ended
        // checks below.
        server().clearFaults();
        // What the server held is let go; the requests end before the next test.
        for (const auto& request : queue()->requests())
            EXPECT_TRUE(ended(request)) << request->title();
        // Empty makers, so later tests get the real views again.
        StorageViewFactory::setMaker(StorageViewType::list, {});
        StorageViewFactory::setMaker(StorageViewType::icon, {});
        SystemInfos::setLanguage(m_savedLanguage);
    }

    void connectS3()
    {
        // A fresh id for each test, so that nothing is shared with an account from an earlier
        // test.
        auto account = std::make_shared<AmazonS3CompatibleAccount>(AccountBase::makeID());
        account->setAccountName("s3");
        account->setEndPoint("http://" + server().endpoint());
        account->setAccessKeyID(S3TestServer::accessKeyId());
        // The secret is stored encoded, as the account expects.
        account->setEncodedSecretAccessKey(UT::encode(S3TestServer::secretAccessKey()));
        s3Account = account;
        // x.txt is seed 1, w.txt seed 2, and folder f holds a.txt (seed 3) and b.txt (seed 4); the
        // download tests compare against these seeds.
        ASSERT_TRUE(server().putObject(bucket, "x.txt", bytesOf(1)));
        ASSERT_TRUE(server().putObject(bucket, "w.txt", bytesOf(2)));
        ASSERT_TRUE(server().putObject(bucket, "f/a.txt", bytesOf(3)));
        ASSERT_TRUE(server().putObject(bucket, "f/b.txt", bytesOf(4)));
        bool connected = false;
        // The connection completes asynchronously; the test pumps events for up to 30 seconds
        // until the callback has stored the root.
        account->connect(false, [&](std::shared_ptr<StorageItem> item, std::optional<StorageError> error) {
            EXPECT_EQ(error, std::nullopt);
            s3Root = std::move(item);
            connected = true;
        });
        ASSERT_TRUE(testsupport::pumpUntil([&] { return connected; }, 30s));
        ASSERT_TRUE(s3Root);
        // The bucket is the root's child named bucket; the tests start their listings from it.
        bucketItem = child(s3Root, bucket);
        ASSERT_TRUE(bucketItem);
    }

    std::shared_ptr<StorageRequestQueue> queue() const { return app->storageRequestQueue(s3Account); }
    // Null when the shown view is not a fake one, as in the drop test.
    FakeStorageView* shown() const { return dynamic_cast<FakeStorageView*>(controller->shownView()); }

    // Shows the folder with those items selected; none selected answers the folder, as
    // the real views do.
    void showAndSelect(const std::shared_ptr<StorageItem>& folder, Items items)
    {
        controller->openFolder(folder);
        shown()->selected = items.empty() ? Items{folder} : std::move(items);
        // The view takes focus so that the key clicks sent to it act on this selection.
        shown()->setFocus();
    }

    // The local item at an absolute path, listing each folder on the way. A listing
    // replaces a folder's children, so a target found under the account's root would
    // lose its parents once a request walks that root again: targets have their own.
    std::shared_ptr<StorageItem> localItem(const QString& path, std::shared_ptr<StorageItem> from = nullptr) const
    {
        // Starts from localRoot unless another root is given; the move tests pass targetRoot.
        std::shared_ptr<StorageItem> item = from ? from : localRoot;
        // SkipEmptyParts drops the leading slash, so "/tmp/x" walks "tmp" and then "x"; a name
        // that is not found returns nullptr at once.
        for (const QString& name : path.split('/', Qt::SkipEmptyParts)) {
            item = child(item, name.toStdString());
            if (!item)
                return nullptr;
        }
        return item;
    }

    std::shared_ptr<StorageItem> s3Item(const std::string& name) const { return child(bucketItem, name); }

    static bool isOver(std::optional<StorageRequestState> state)
    {
        // Waiting, processing, and nullopt (a request no longer in the queue) all count as not
        // over.
        return state == StorageRequestState::completed || state == StorageRequestState::failed ||
               state == StorageRequestState::canceled;
    }
    bool ended(const std::shared_ptr<StorageRequest>& request) const
    {
        // Pumps for up to 30 seconds; false if the request has not reached an end state by then.
        return testsupport::pumpUntil([&] { return isOver(queue()->state(*request)); }, 30s);
    }
    // Waits for every queued request; true when all completed without error.
    bool allCompleted() const
    {
        // Stops at the first request that times out or ends other than completed; an empty queue
        // gives true.
        for (const auto& request : queue()->requests()) {
            if (!ended(request) || queue()->state(*request) != StorageRequestState::completed)
                return false;
        }
        return true;
    }

    QMessageBox* waitForAlert() const
    {
        QMessageBox* box = nullptr;
        // Polls for an alert on the window; nullptr if none appears before the wait gives up.
        testsupport::pumpUntil([&] { return (box = alertOn(window)) != nullptr; });
        return box;
    }
    bool alertGone(const QPointer<QMessageBox>& box) const
    {
        // Deleted or only hidden: either way the alert has ended.
        return testsupport::pumpUntil([&] { return box.isNull() || !box->isVisible(); });
    }
    bool confirmOverwriteShown() const
    {
        // Any visible overwrite question counts, whichever window owns it.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<ConfirmOverwriteWindow*>(widget) && widget->isVisible())
                return true;
        return false;
    }

    QTemporaryDir local;
    // A second temporary folder, used as a target apart from the sources in local.
    QTemporaryDir elsewhere;
    std::shared_ptr<testsupport::RecordingApplication> histories = testsupport::RecordingApplication::install();
    std::shared_ptr<storagewindowtest::RecordingApplication> app = std::make_shared<storagewindowtest::RecordingApplication>();
    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
    std::shared_ptr<Account> s3Account;
    // A stub account whose root is the local disk, so the window can switch to it; its own queue
    // must stay empty.
    std::shared_ptr<Account> localAccount = amazonAccount("local");
    std::shared_ptr<StorageItem> s3Root;
    std::shared_ptr<StorageItem> bucketItem;
    // localRoot finds source items, and targetRoot gives targets their own parent chain, as
    // localItem explains.
    std::shared_ptr<StorageItem> localRoot = std::make_shared<NamedLocalRoot>();
    std::shared_ptr<StorageItem> targetRoot = std::make_shared<LocalFileStorageRootItem>();
    QPointer<StorageWindow> window;
    QPointer<ClosableController> controller;

private:
    Language m_savedLanguage = Language::system;
};

TEST_F(StorageWindowRequestsTest, CtrlDeleteAsksWithTheTextOfWhatIsSelected)
{
    for (const char* name : {"a.txt", "b.txt"})
        writeFile(local.filePath(name), name);
    QDir(local.path()).mkpath("f1");
    QDir(local.path()).mkpath("f2");
    const auto folder = localItem(local.path());
    ASSERT_TRUE(folder);
    const auto a = child(folder, "a.txt"), b = child(folder, "b.txt"), f1 = child(folder, "f1"), f2 = child(folder, "f2");
    ASSERT_TRUE(a && b && f1 && f2);
    // The bucket's folder option must not read as the plain word for folder, so the bucket case
    // shows that the root's own display name is used.
    const auto bucketOption = s3Root->folderOption();
    ASSERT_TRUE(bucketOption);
    ASSERT_NE(bucketOption->displayName, english(StringID::folder));

    struct Case {
        const char* name;
        std::shared_ptr<StorageItem> shownFolder;
        Items selected;
        std::string question;
    };
    // One item is named in its question; several files, several folders or a mix each use their
    // own plural text, and a single folder also names its kind.
    const Case cases[] = {
        {"one file", folder, {a}, english(StringID::confirmRemoveFileNoRestore, {{"@FILE", "a.txt"}})},
        {"two files", folder, {a, b}, english(StringID::confirmRemoveFilesNoRestore)},
        {"two folders", folder, {f1, f2}, english(StringID::confirmRemoveFoldersNoRestore)},
        {"a file and a folder", folder, {f1, a}, english(StringID::confirmRemoveFilesFoldersNoRestore)},
        {"a local folder", folder, {f1},
         english(StringID::confirmRemoveFolderNoRestore, {{"@FOLDER", "f1"}, {"@DISPLAYNAME", english(StringID::folder)}})},
        {"a bucket", s3Root, {bucketItem},
         english(StringID::confirmRemoveFolderNoRestore, {{"@FOLDER", bucket}, {"@DISPLAYNAME", bucketOption->displayName}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showAndSelect(c.shownFolder, c.selected);
        QTest::keyClick(shown(), Qt::Key_Delete, Qt::ControlModifier);
        QPointer<QMessageBox> box = waitForAlert();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text().toStdString(), english(StringID::confirmTitle));
        EXPECT_EQ(box->informativeText().toStdString(), c.question);
        // Escape declines, so each case leaves the files alone and queues nothing, as the checks
        // after the loop confirm.
        QTest::keyClick(box, Qt::Key_Escape);
        ASSERT_TRUE(alertGone(box));
    }
    EXPECT_TRUE(queue()->requests().empty());
    for (const char* name : {"a.txt", "b.txt", "f1", "f2"})
        EXPECT_TRUE(QFileInfo::exists(local.filePath(name))) << name;
}

TEST_F(StorageWindowRequestsTest, ReturnDeletesTheFilesThroughOneRequestOnTheWindowsQueue)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        writeFile(local.filePath(name), name);
    const auto folder = localItem(local.path());
    ASSERT_TRUE(folder);
    // Local items, in the window of the S3 account: the request goes to this window's queue.
    showAndSelect(folder, {child(folder, "a.txt"), child(folder, "b.txt")});
    QTest::keyClick(shown(), Qt::Key_Delete, Qt::ControlModifier);
    QPointer<QMessageBox> box = waitForAlert();
    ASSERT_TRUE(box);
    // Return accepts the question, which queues the delete.
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(alertGone(box));

    ASSERT_EQ(queue()->requests().size(), 1u);
    const auto request = std::dynamic_pointer_cast<MultiStoragesDeleteRequest>(queue()->requests().front());
    ASSERT_TRUE(request);
    // The title holds both items' paths in selection order, separated by a comma.
    EXPECT_NE(request->title().find("/a.txt," + local.path().toStdString().substr(1) + "/b.txt"), std::string::npos)
        << request->title();
    // The local account's queue stays empty even though the items are local.
    EXPECT_EQ(app->storageRequestQueue(localAccount)->requests().size(), 0u);
    ASSERT_TRUE(allCompleted());
    EXPECT_FALSE(QFileInfo::exists(local.filePath("a.txt")));
    EXPECT_FALSE(QFileInfo::exists(local.filePath("b.txt")));
    EXPECT_TRUE(QFileInfo::exists(local.filePath("c.txt")));
}

// Removal is refused when the list holds an item that cannot be deleted; the answer comes only
// once the alert ends.
TEST_F(StorageWindowRequestsTest, AnUndeletableItemIsNamedAndNothingIsRemoved)
{
    writeFile(local.filePath("a.txt"), "a");
    const auto a = localItem(local.filePath("a.txt"));
    ASSERT_TRUE(a);
    // The account's root cannot be deleted, so it is the item the alert names.
    ASSERT_FALSE(s3Root->canDelete());
    std::vector<bool> answers;
    controller->confirmRemove({a, s3Root, std::make_shared<KeptItem>("kept")}, [&](bool yes) { answers.push_back(yes); });
    QPointer<QMessageBox> box = waitForAlert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText().toStdString(),
              english(StringID::errorMessageCanNotRemoveItem, {{"@TARGET", s3Root->displayName()}}));
    EXPECT_TRUE(answers.empty()) << "the answer comes when the alert ends";
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(alertGone(box));
    // Exactly one answer, false, delivered when the alert is dismissed.
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(queue()->requests().empty());
    EXPECT_TRUE(QFileInfo::exists(local.filePath("a.txt")));
}

// Saving one file goes to the chosen path itself and replaces what is there without asking.
TEST_F(StorageWindowRequestsTest, OneFileIsSavedUnderTheChosenNameOverAnExistingFileWithoutAQuestion)
{
    const QString target = local.filePath("dir/y.txt");
    writeFile(target, "old contents");
    // The chosen name differs from the item's, so the copy must use the path as the file itself:
    // it lands at dir/y.txt and no dir/x.txt appears.
    panels->pathAnswer = target.toStdString();
    showAndSelect(bucketItem, {s3Item("x.txt")});
    controller->contextMenuDownloadSelected();
    EXPECT_EQ(panels->asked, std::vector<std::string>{"save x.txt"});
    ASSERT_EQ(queue()->requests().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<SingleFileStorageCopyRequest>(queue()->requests().front()));
    ASSERT_TRUE(allCompleted());
    EXPECT_EQ(readFile(target), bytesOf(1));
    EXPECT_FALSE(QFileInfo::exists(local.filePath("dir/x.txt")));
    // The old y.txt is replaced without any overwrite question.
    EXPECT_FALSE(confirmOverwriteShown());
    // Recorded as a download of the S3 account: the request notifies.
    ASSERT_EQ(histories->records.size(), 1u);
    EXPECT_EQ(histories->records.front().account, s3Account);
}

// A folder or several items are downloaded into a chosen folder, asked once through the folder
// chooser.
TEST_F(StorageWindowRequestsTest, AFolderOrSeveralItemsGoIntoTheChosenFolder)
{
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        std::vector<std::pair<std::string, std::string>> arrived;  // path below the chosen folder, contents
    };
    // The folder case keeps the folder itself below the chosen folder (f/a.txt), while the two
    // files land directly in it.
    const Case cases[] = {
        {"a folder", {"f"}, {{"f/a.txt", bytesOf(3)}, {"f/b.txt", bytesOf(4)}}},
        {"two files", {"x.txt", "w.txt"}, {{"x.txt", bytesOf(1)}, {"w.txt", bytesOf(2)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, deleted when the iteration ends.
        QTemporaryDir chosen;
        panels->asked.clear();
        panels->pathAnswer = chosen.path().toStdString();
        Items items;
        for (const auto& name : c.selected)
            items.push_back(s3Item(name));
        showAndSelect(bucketItem, items);
        controller->contextMenuDownloadSelected();
        // A single folder or several items ask for a folder, never a save name.
        EXPECT_EQ(panels->asked, std::vector<std::string>{"folder"});
        ASSERT_TRUE(allCompleted());
        for (const auto& [path, contents] : c.arrived)
            EXPECT_EQ(readFile(chosen.filePath(QString::fromStdString(path))), contents) << path;
    }
}

TEST_F(StorageWindowRequestsTest, DownloadToTheDesktopFillsTheDesktop)
{
    // HOME is moved for this test only, so the desktop download writes inside a temporary folder.
    TempDesktop desktop;
    // The Desktop does not exist beforehand; the download creates it along with f's subfolder.
    ASSERT_FALSE(QFileInfo::exists(desktop.desktop()));
    showAndSelect(bucketItem, {s3Item("x.txt"), s3Item("f")});
    controller->contextMenuDownloadToDesktopSelected();
    ASSERT_TRUE(allCompleted());
    EXPECT_EQ(readFile(desktop.desktop() + "/x.txt"), bytesOf(1));
    EXPECT_EQ(readFile(desktop.desktop() + "/f/b.txt"), bytesOf(4));
}

// Cancelled choosers start nothing, and selecting only the shown subfolder asks nothing at all.
TEST_F(StorageWindowRequestsTest, CancelledChoosersAndAnEmptySelectionStartNothing)
{
    TempDesktop desktop;
    // Both answers are nullopt, so every chooser acts as cancelled and nothing may be queued.
    panels->pathAnswer = std::nullopt;
    panels->uploadAnswer = std::nullopt;
    showAndSelect(bucketItem, {s3Item("x.txt")});
    controller->contextMenuDownloadSelected();
    showAndSelect(bucketItem, {s3Item("x.txt"), s3Item("w.txt")});
    controller->contextMenuDownloadSelected();
    showAndSelect(bucketItem, {});
    controller->contextMenuUploadSelected();
    // One file asks for a save name, two files ask for a folder, and an empty selection still asks
    // for upload sources.
    EXPECT_EQ(panels->asked, (std::vector<std::string>{"save x.txt", "folder", "upload"}));

    // Nothing selected in a subfolder: the downloads do nothing at all.
    panels->asked.clear();
    panels->pathAnswer = local.path().toStdString();
    // The selection becomes the folder f itself. Neither download nor open asks anything, and the
    // Desktop is never created.
    showAndSelect(s3Item("f"), {});
    controller->contextMenuDownloadSelected();
    controller->contextMenuDownloadToDesktopSelected();
    controller->openSelected();
    EXPECT_TRUE(panels->asked.empty());
    EXPECT_TRUE(queue()->requests().empty());
    EXPECT_FALSE(QFileInfo::exists(desktop.desktop()));
}

// Chosen files and a folder are uploaded in one request, then downloaded again to compare byte for
// byte.
TEST_F(StorageWindowRequestsTest, ChosenFilesAndAFolderAreUploadedByteForByte)
{
    writeFile(local.filePath("up1.bin"), bytesOf(11));
    // A 70000-byte file next to the 3000-byte default, so files of two sizes are compared.
    writeFile(local.filePath("up2.bin"), bytesOf(12, 70000));
    writeFile(local.filePath("tree/in.bin"), bytesOf(13));
    panels->uploadAnswer = std::vector<std::string>{local.filePath("up1.bin").toStdString(),
                                                    local.filePath("up2.bin").toStdString(),
                                                    local.filePath("tree").toStdString()};
    showAndSelect(bucketItem, {});
    controller->contextMenuUploadSelected();
    // All three sources go into a single copy request.
    ASSERT_EQ(queue()->requests().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MultiStoragesCopyOrMoveRequest>(queue()->requests().front()));
    ASSERT_TRUE(allCompleted());

    // Back down into another folder, to compare.
    bucketItem->clearChildren();
    // downloadItems takes the target path directly, so no chooser is involved.
    controller->downloadItems({s3Item("up1.bin"), s3Item("up2.bin"), s3Item("tree")}, elsewhere.path().toStdString());
    ASSERT_TRUE(allCompleted());
    EXPECT_EQ(readFile(elsewhere.filePath("up1.bin")), bytesOf(11));
    EXPECT_EQ(readFile(elsewhere.filePath("up2.bin")), bytesOf(12, 70000));
    EXPECT_EQ(readFile(elsewhere.filePath("tree/in.bin")), bytesOf(13));
    EXPECT_TRUE(QFileInfo::exists(local.filePath("up1.bin"))) << "an upload copies";
}

// Local files dropped on the folder f in the icon view are uploaded into it, and a web address is
// refused.
TEST_F(StorageWindowRequestsTest, LocalFilesDroppedOnAFolderTileAreUploadedIntoIt)
{
    writeFile(local.filePath("d1.bin"), bytesOf(31));
    writeFile(local.filePath("d2.bin"), bytesOf(32, 70000));
    // An empty maker lets the factory build the real icon view, which needs a real drag and drop.
    StorageViewFactory::setMaker(StorageViewType::icon, {});
    controller->setViewType(StorageViewType::icon);
    controller->openFolder(bucketItem);
    auto* icons = dynamic_cast<StorageIconView*>(controller->shownView());
    ASSERT_TRUE(icons);
    StorageIconViewModel& model = *icons->model();
    // The bucket holds x.txt, w.txt and f, so three rows mean the listing has arrived.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return model.rowCount() == 3; }, 30s));
    int row = 0;
    while (row < model.rowCount() && model.itemAt(row)->displayName() != "f")
        ++row;
    ASSERT_LT(row, model.rowCount());
    StorageIconCollectionView& grid = *icons->collectionView();
    // The layout is done first, so that visualRect returns the tile's real position.
    grid.doItemsLayout();
    // A point on f's name, halfway along the name width and 3 pixels below HEIGHT minus
    // NAME_BOTTOM from the tile's top.
    const QPoint onPill = grid.visualRect(model.index(row)).topLeft()
                          + QPoint(StorageIconCollectionViewItemView::NAME_WIDTH / 2,
                                   StorageIconCollectionViewItemView::HEIGHT - StorageIconCollectionViewItemView::NAME_BOTTOM + 3);
    // Enters, moves and drops at the same point, as a real drag does, and reports whether the drop
    // was accepted.
    const auto dropOnFolder = [&](QMimeData* data) {
        viewevents::Dragging drag(grid, std::unique_ptr<QMimeData>(data));
        drag.enter(onPill);
        drag.move(onPill);
        drag.drop(onPill);
        return drag.accepted;
    };

    // A web address is refused and starts nothing.
    EXPECT_FALSE(dropOnFolder(makeMimeData({{PBOARD_TYPE_URL, {"https://example.com/d.bin"}}})));
    EXPECT_TRUE(queue()->requests().empty());

    EXPECT_TRUE(dropOnFolder(makeMimeData({{PBOARD_TYPE_FILENAMES, {local.filePath("d1.bin"), local.filePath("d2.bin")}}})));
    ASSERT_EQ(queue()->requests().size(), 1u);
    ASSERT_TRUE(allCompleted());

    // Back down, to compare.
    bucketItem->clearChildren();
    const auto folder = s3Item("f");
    ASSERT_TRUE(folder);
    // The files are looked up under the freshly listed f, where the drop put them.
    controller->downloadItems({child(folder, "d1.bin"), child(folder, "d2.bin")}, elsewhere.path().toStdString());
    ASSERT_TRUE(allCompleted());
    EXPECT_EQ(readFile(elsewhere.filePath("d1.bin")), bytesOf(31));
    EXPECT_EQ(readFile(elsewhere.filePath("d2.bin")), bytesOf(32, 70000));
    EXPECT_TRUE(QFileInfo::exists(local.filePath("d1.bin"))) << "a drop copies";
}

// Local files are copied or moved only into folders, while items addressed by internal paths are
// queued whatever the target is.
TEST_F(StorageWindowRequestsTest, LocalFilesGoOnlyIntoFoldersWhileInternalPathsGoAnywhere)
{
    writeFile(local.filePath("l.bin"), bytesOf(21));
    const std::vector<std::string> files{local.filePath("l.bin").toStdString()};

    // Onto a file: nothing starts.
    controller->copyLocalFiles(files, s3Item("x.txt"));
    controller->moveLocalFiles(files, s3Item("x.txt"));
    EXPECT_TRUE(queue()->requests().empty());

    controller->copyLocalFiles(files, bucketItem);
    ASSERT_TRUE(allCompleted());
    bucketItem->clearChildren();
    const auto uploaded = s3Item("l.bin");
    ASSERT_TRUE(uploaded);
    // 3000 is the default size of bytesOf, so the whole file arrived.
    EXPECT_EQ(uploaded->size(), 3000u);

    // A move of local files takes them off the disk.
    QDir(elsewhere.path()).mkpath("into");
    // The target is found through targetRoot, so its parents survive later listings of the local
    // root.
    controller->moveLocalFiles(files, localItem(elsewhere.filePath("into"), targetRoot));
    ASSERT_TRUE(allCompleted());
    EXPECT_FALSE(QFileInfo::exists(local.filePath("l.bin")));
    EXPECT_EQ(readFile(elsewhere.filePath("into/l.bin")), bytesOf(21));

    // Items dragged inside the program, moved: on the disk, and gone from the bucket.
    const std::vector<std::string> paths{itemPathText(*s3Item("x.txt")), itemPathText(*s3Item("w.txt"))};
    // true asks for a move, so the two objects must leave the bucket once they are on the disk.
    controller->copyOrMoveItems(paths, localItem(elsewhere.filePath("into"), targetRoot), true);
    ASSERT_TRUE(allCompleted());
    EXPECT_EQ(readFile(elsewhere.filePath("into/x.txt")), bytesOf(1));
    EXPECT_EQ(readFile(elsewhere.filePath("into/w.txt")), bytesOf(2));
    bucketItem->clearChildren();
    EXPECT_FALSE(s3Item("x.txt"));
    EXPECT_FALSE(s3Item("w.txt"));
    EXPECT_TRUE(s3Item("l.bin"));

    // Onto a file the request is still made; the copy itself decides.
    const std::size_t before = queue()->requests().size();
    // A copy (false) onto the file l.bin is still queued; what happens is left to the request.
    controller->copyOrMoveItems({itemPathText(*s3Item("f"))}, s3Item("l.bin"), false);
    ASSERT_EQ(queue()->requests().size(), before + 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<MultiStoragesCopyOrMoveRequest>(queue()->requests().back()));
    EXPECT_TRUE(ended(queue()->requests().back()));
}

// Cancel All and Clear are checked on one completed, one processing and one waiting download.
TEST_F(StorageWindowRequestsTest, QueueButtonsCancelWhatIsOpenAndClearWhatHasEnded)
{
    const std::string to = local.path().toStdString();
    // The first download completes normally and becomes the request that Clear should remove.
    controller->downloadItems({s3Item("w.txt")}, to);
    ASSERT_TRUE(allCompleted());
    const auto completed = queue()->requests().back();
    // The server holds this one's object, so it stays processing; the next one waits.
    ASSERT_GT(server().stall("GET", "/" + bucket + "/x\\.txt$"), 0);
    controller->downloadItems({s3Item("x.txt")}, to);
    const auto processing = queue()->requests().back();
    controller->downloadItems({s3Item("f")}, to);
    const auto waiting = queue()->requests().back();
    ASSERT_EQ(queue()->state(*processing), StorageRequestState::processing);
    ASSERT_EQ(queue()->state(*waiting), StorageRequestState::waiting);
    // Cancel once the held GET is at the server, so that what stops is its transfer.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        for (const auto& record : server().requestLog())
            if (record.method == "GET" && record.path.ends_with("/x.txt"))
                return true;
        return false;
    }));

    const auto counter = std::make_shared<CountingQueueDelegate>();
    // The counter is added only now, so it sees just the notices from the button clicks.
    queue()->addDelegate(counter);
    QTest::mouseClick(controller->queueCancelAllButton, Qt::LeftButton);
    EXPECT_EQ(queue()->state(*completed), StorageRequestState::completed);
    EXPECT_EQ(queue()->state(*waiting), StorageRequestState::canceled);
    // Asked to stop; it ends as canceled once its transfer has.
    EXPECT_EQ(queue()->state(*processing), StorageRequestState::processing);

    counter->notices = 0;
    // Clear removes the completed and the canceled requests and leaves the processing one; these
    // two removals give two notices.
    QTest::mouseClick(controller->queueClearButton, Qt::LeftButton);
    EXPECT_EQ(queue()->requests(), std::vector<std::shared_ptr<StorageRequest>>{processing});
    EXPECT_EQ(counter->notices, 2);
    EXPECT_EQ(queue()->state(*completed), std::nullopt);

    // The cancelled transfer ends without its stall being lifted, and f never arrives on the disk.
    ASSERT_TRUE(ended(processing));
    EXPECT_EQ(queue()->state(*processing), StorageRequestState::canceled);
    EXPECT_FALSE(QFileInfo::exists(local.filePath("f")));
}

TEST_F(StorageWindowRequestsTest, ShowErrorPutsTheCodesTextAboveTheNativeMessage)
{
    using Code = StorageError::Code;
    // invalidSession shares the login-failed text; each of the other codes has its own.
    const std::pair<Code, StringID> cases[] = {
        {Code::canceled, StringID::errorMessageCanceled},
        {Code::loginFailed, StringID::errorMessageLoginFailed},
        {Code::invalidSession, StringID::errorMessageLoginFailed},
        {Code::quotaExceeded, StringID::errorMessageQuotaExceeded},
        {Code::networkError, StringID::errorMessageNetworkError},
        {Code::fileCreationError, StringID::errorMessageFileCreateionError},
        {Code::invalidPath, StringID::errorMessageInvalidPath},
        {Code::fileOrFolderRemoved, StringID::errorMessageFileOrFolderRemoved},
        {Code::duplicateNewName, StringID::errorMessageDuplicateNewName},
    };
    // Markup and an ampersand in the native message must show literally, which the PlainText
    // format check confirms.
    const std::string native = "<b>The service</b> said no & gave up";
    int ends = 0;
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(english(text));
        // `nothing` first: the alert that follows is the only one shown.
        controller->showError(StorageError(Code::nothing, "quiet"), [&] { ends += 100; });
        controller->showError(StorageError(code, native), [&] { ++ends; });
        QPointer<QMessageBox> box = waitForAlert();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->informativeText().toStdString(), english(text));
        EXPECT_EQ(box->text().toStdString(), native);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(alertGone(box));
    }
    EXPECT_EQ(ends, 9);

    // Closed: no alert for any code, no question, and no completion ever.
    controller->markClosed();
    for (const auto& [code, text] : cases)
        controller->showError(StorageError(code, native), [&] { ++ends; });
    controller->confirmRemove({bucketItem}, [&](bool) { ++ends; });
    controller->confirmRemove({s3Root}, [&](bool) { ++ends; });
    EXPECT_EQ(alertOn(nullptr), nullptr);
    EXPECT_EQ(ends, 9);
}

}  // namespace

namespace {

// The built-in choosers: window-modal dialogs on the window, answering once.
class FileDialogPanelsTest : public ::testing::Test {
protected:
    // The folder holds a.txt and sub, and a visible host window becomes the dialogs' parent.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        writeFile(folder.filePath("a.txt"), "a");
        QDir(folder.path()).mkpath("sub");
        host.resize(400, 300);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QFileDialog*>(widget))
                widget->close();
    }

    QFileDialog* shownDialog() const
    {
        QFileDialog* found = nullptr;
        // Pumps until a visible QFileDialog is found; nullptr if none appears.
        testsupport::pumpUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                    found = dialog;
            return found != nullptr;
        });
        return found;
    }

    QTemporaryDir folder;
    QWidget host;
    FileDialogPanels panels;
    std::vector<std::optional<std::string>> answers;
};

TEST_F(FileDialogPanelsTest, SaveChooserIsPrefilledAndAsksBeforeReplacing)
{
    // The answer only arrives when the dialog ends, so answers stays empty until then.
    panels.chooseSaveFile(&host, "y.txt", [&](std::optional<std::string> path) { answers.push_back(path); });
    QPointer<QFileDialog> dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), &host);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // The dialog itself asks before replacing a file, since DontConfirmOverwrite is off.
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_TRUE(dialog->selectedFiles().front().endsWith("/y.txt")) << dialog->selectedFiles().front().toStdString();
    // The user goes to another folder and keeps the name.
    dialog->setDirectory(folder.path());
    static_cast<QDialog*>(dialog.data())->accept();
    // The dialog deletes itself once it has answered.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return dialog.isNull(); }));
    EXPECT_EQ(answers, std::vector<std::optional<std::string>>{folder.filePath("y.txt").toStdString()});

    // Cancelled: none, once.
    panels.chooseSaveFile(&host, "y.txt", [&](std::optional<std::string> path) { answers.push_back(path); });
    dialog = shownDialog();
    ASSERT_TRUE(dialog);
    // Rejecting gives exactly one nullopt answer.
    dialog->reject();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return dialog.isNull(); }));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers.back(), std::nullopt);
}

TEST_F(FileDialogPanelsTest, FolderChooserTakesOneFolder)
{
    panels.chooseFolder(&host, [&](std::optional<std::string> path) { answers.push_back(path); });
    QPointer<QFileDialog> dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // Directory mode, so the answer is the folder that was shown when the dialog was accepted.
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    dialog->setDirectory(folder.filePath("sub"));
    static_cast<QDialog*>(dialog.data())->accept();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return dialog.isNull(); }));
    EXPECT_EQ(answers, std::vector<std::optional<std::string>>{folder.filePath("sub").toStdString()});
}

TEST_F(FileDialogPanelsTest, UploadChooserTakesFilesAndFoldersTogether)
{
    std::vector<std::optional<std::vector<std::string>>> chosen;
    panels.chooseUploadSources(&host, [&](std::optional<std::vector<std::string>> paths) { chosen.push_back(paths); });
    QPointer<QFileDialog> dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    dialog->setDirectory(folder.path());
    // Files and folders are chosen together through the dialog's own list view, found by its
    // object name.
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_TRUE(list);
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_TRUE(model);
    const QModelIndex parent = model->index(folder.path());
    // QFileSystemModel loads asynchronously, so the test waits until both entries are listed
    // before selecting them.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return model->rowCount(parent) == 2; }));
    for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("sub")})
        list->selectionModel()->select(model->index(folder.filePath(name)),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    static_cast<QDialog*>(dialog.data())->accept();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return dialog.isNull(); }));
    ASSERT_EQ(chosen.size(), 1u);
    ASSERT_TRUE(chosen.front());
    auto paths = *chosen.front();
    // The order of the chosen paths is not relied on, so they are sorted before comparing.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{folder.filePath("a.txt").toStdString(), folder.filePath("sub").toStdString()}));
}

}  // namespace
