// The create-folder and rename sheets over S3 items against the test S3 server: what
// they leave in the store, and how a refused rename comes back.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "Bucketry/S3EndPoints.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/WindowBase.h"
#include "s3storage/AmazonS3StorageBucketItem.h"
#include "s3storage/AmazonS3StorageRootItem.h"
#include "storagewindow/CreateFolderViewController.h"
#include "storagewindow/RenameViewController.h"
#include "support/LoopbackAmazonHosts.h"
#include "support/MemoryStreams.h"
#include "support/S3TestServer.h"
#include "tests/storagewindow/StorageItemSheetTestSupport.h"

namespace {

using sheettest::SheetHost;
using sheettest::text;
using storagewindowtest::child;
using storagewindowtest::gone;
using testsupport::S3TestServer;
using Code = StorageError::Code;

// A compatible-service root talking plain HTTP to the server, or an Amazon S3 root whose
// hosts LoopbackAmazonHosts points at it; its buckets listed, as a connect does.
std::shared_ptr<AmazonS3StorageRootItem> serverRoot(const S3TestServer& server, bool isCompatible)
{
    // s3.localhost reaches the test server only while a LoopbackAmazonHosts is alive in the
    // caller, as in the region test; localhost needs nothing extra.
    const std::string host = isCompatible ? "localhost" : "s3.localhost";
    auto root = std::make_shared<AmazonS3StorageRootItem>("R", isCompatible, StorageCapability(),
                                                          S3TestServer::accessKeyId(), S3TestServer::secretAccessKey(),
                                                          "http://" + host + ":" + std::to_string(server.port()),
                                                          S3::SignVersion::v4);
    // The outer optional marks that the callback ran and the inner one holds its error, so an
    // inner nullopt means the listing succeeded.
    std::optional<std::optional<StorageError>> answer;
    root->requestBucketList([&answer](std::optional<StorageError> error) { answer = std::move(error); });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return answer.has_value(); }, std::chrono::seconds(30)));
    // value_or(nullopt) lets a callback that never came pass this check; the pumpUntil expectation
    // above is what reports that case.
    EXPECT_EQ(answer.value_or(std::nullopt), std::nullopt);
    return root;
}

// The bucket's top level as a fresh root lists it, folders with a trailing "/".
std::vector<std::string> freshNames(const S3TestServer& server, const std::string& bucket)
{
    // A new root on every call, so the listing comes from the server and not from children the
    // test's own root may have cached.
    const auto root = serverRoot(server, true);
    const auto folder = child(root, bucket);
    EXPECT_TRUE(folder) << bucket;
    // With the bucket missing there is nothing to enumerate; the failure is already recorded
    // above.
    if (!folder)
        return {};
    const auto outcome = testsupport::runRequest(folder->enumChildrenRequest());
    EXPECT_TRUE(outcome.completed() && !outcome.error) << outcome.summary();
    std::vector<std::string> names;
    // Children are absent until an enumeration fills them; value_or turns that into an empty list.
    for (const auto& item : folder->children().value_or(StorageItem::Children()))
        names.push_back(item->displayName() + (item->isFolder() ? "/" : ""));
    return names;
}

// Each test gets the server, a compatible root with its buckets listed, that root's bucket item, a
// recording application holding the root as its account, and a shown host window. SetUp stops at
// the first failing ASSERT.
class StorageItemSheetsS3Test : public testsupport::S3ServerTest {
protected:
    void SetUp() override
    {
        S3ServerTest::SetUp();
        root = serverRoot(server(), true);
        bucketItem = child(root, bucket);
        ASSERT_TRUE(bucketItem);
        application = testsupport::RecordingApplication::install();
        application->setAccount(root, testsupport::makeAccountToken());
        ASSERT_TRUE(sheets.setUp());
    }
    void TearDown() override { sheets.tearDown(); }

    // Downloads the whole object into memory and returns its bytes as a string. A failed download
    // is reported, and whatever was written so far is returned.
    std::string contentOf(const std::shared_ptr<StorageItem>& item)
    {
        const auto sink = std::make_shared<testsupport::MemoryWriteStream>();
        EXPECT_FALSE(testsupport::runRequest(item->downloadRequest(std::nullopt, sink, "sink", false)).error);
        const auto data = sink->data();
        return std::string(data.begin(), data.end());
    }

    sheettest::SheetHost sheets;
    std::shared_ptr<AmazonS3StorageRootItem> root;
    std::shared_ptr<StorageItem> bucketItem;
    std::shared_ptr<testsupport::RecordingApplication> application;
};

TEST_F(StorageItemSheetsS3Test, ANewFolderInABucketStoresItsMarkerAndClosesTheSheet)
{
    QPointer sheet = sheets.present<CreateFolderViewController>(bucketItem);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->titleLabel->text(), text(StringID::createFolderTitle));
    EXPECT_TRUE(sheet->optionsView->findChildren<QComboBox*>().isEmpty());
    QTest::keyClicks(sheet->folderNameTextField, "x");
    // Clearing the log right before the click leaves in it only the requests that the create
    // makes.
    ASSERT_TRUE(server().clearLog());
    QTest::mouseClick(sheet->createButton, Qt::LeftButton);
    EXPECT_TRUE(gone(sheet));
    bool markerStored = false;
    // The folder must show up as a PUT of the key x/ inside the bucket; any matching record with
    // status 200 is enough.
    for (const auto& record : server().requestLog())
        markerStored |= record.method == "PUT" && record.path == "/" + bucket + "/x/" && record.status == 200;
    EXPECT_TRUE(markerStored);
    EXPECT_EQ(freshNames(server(), bucket), std::vector<std::string>{"x/"});
}

TEST_F(StorageItemSheetsS3Test, ABucketMadeFromTheRootsSheetGetsTheChosenRegion)
{
    // Keeps the Amazon host names pointing at the test server for the whole test, including the
    // fresh root listed at the end.
    const testsupport::LoopbackAmazonHosts hosts;
    const auto amazon = serverRoot(server(), false);
    // The application's account now holds the Amazon root instead of the compatible root set in
    // SetUp.
    application->setAccount(amazon, testsupport::makeAccountToken());

    QPointer sheet = sheets.present<CreateFolderViewController>(amazon);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->titleLabel->text(), text(StringID::amazonS3CreateFolderTitle));
    EXPECT_EQ(sheet->folderNameLabel->text(), text(StringID::amazonS3CreateFolderNameTitle));
    const auto popUps = sheet->optionsView->findChildren<QComboBox*>();
    ASSERT_EQ(popUps.size(), 1);
    const auto* label = popUps[0]->parentWidget()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), text(StringID::amazonS3CreateFolderRegionTitle));
    // The region list starts on the first endpoint and has one entry per endpoint.
    EXPECT_EQ(popUps[0]->currentIndex(), 0);
    EXPECT_EQ(popUps[0]->count(), static_cast<int>(S3EndPoints().size()));

    // Down moves the selection from index 0 to 1, so the new bucket should get the second
    // endpoint's region.
    QTest::keyClick(popUps[0], Qt::Key_Down);
    ASSERT_EQ(popUps[0]->currentIndex(), 1);
    const std::string name = S3TestServer::uniqueBucketName("sheet");
    QTest::keyClicks(sheet->folderNameTextField, QString::fromStdString(name));
    QTest::mouseClick(sheet->createButton, Qt::LeftButton);
    EXPECT_TRUE(gone(sheet));

    // A freshly listed root, so the region checked below comes from the server's answer and not
    // from the sheet's own state.
    const auto fresh = serverRoot(server(), false);
    const auto made = std::dynamic_pointer_cast<AmazonS3StorageBucketItem>(child(fresh, name));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->s3Bucket()->regionName(), S3EndPoints()[1].regionName);
}

TEST_F(StorageItemSheetsS3Test, RenamingOntoASiblingIsRefusedAndAFreeNameMovesTheObject)
{
    // Two objects at the bucket's top level. a.txt is the one to rename, and b.txt is the sibling
    // that the first try collides with.
    ASSERT_TRUE(server().putObjects(bucket, {{"a.txt", "first"}, {"b.txt", "second"}}));
    const auto file = child(bucketItem, "a.txt");
    ASSERT_TRUE(file);

    QPointer sheet = sheets.present<RenameViewController>(file);
    ASSERT_TRUE(sheet);
    QLineEdit* field = sheet->newNameTextField;
    // Ctrl+A selects the whole field, so the typed name replaces the text instead of adding to it.
    const auto retype = [&](const char* name) {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, name);
    };
    retype("b.txt");
    QTest::mouseClick(sheet->okButton, Qt::LeftButton);
    QMessageBox* box = nullptr;
    // The refusal comes back as an alert on the sheet; the 30 seconds allow for the round trip to
    // the server.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return (box = SheetHost::alertOn(sheet)) != nullptr; }, std::chrono::seconds(30)));
    EXPECT_EQ(box->text().toStdString(), StringManager::shared().errorText(Code::duplicateNewName).value());
    // After the refusal, both objects are still there with their own contents, so nothing was
    // overwritten or moved.
    EXPECT_EQ(freshNames(server(), bucket), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(contentOf(file), "first");
    EXPECT_EQ(contentOf(child(bucketItem, "b.txt")), "second");

    // Dismissing the alert is expected to hand the field back, focused and still holding the
    // refused name.
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return field->isEnabled() && field->hasFocus(); }));
    EXPECT_EQ(field->text(), "b.txt");
    retype("c.txt");
    QTest::mouseClick(sheet->okButton, Qt::LeftButton);
    EXPECT_TRUE(gone(sheet));
    // The rename to c.txt takes a.txt away: the listing now has b.txt and c.txt, and c.txt holds
    // a.txt's content.
    EXPECT_EQ(freshNames(server(), bucket), (std::vector<std::string>{"b.txt", "c.txt"}));
    const auto moved = child(bucketItem, "c.txt");
    ASSERT_TRUE(moved);
    EXPECT_EQ(contentOf(moved), "first");
}

}  // namespace
