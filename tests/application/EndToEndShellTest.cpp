#include <gtest/gtest.h>

#include "account/AccountRecords.h"
#include "account/AmazonS3CompatibleAccount.h"
#include "application/ShellTestSupport.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/UT.h"
#include "storage/LocalFileStorageItem.h"
#include "storagewindow/StorageItemRole.h"
#include "storagewindow/listview/StorageListModel.h"
#include "storagewindow/listview/StorageListView.h"
#include "support/S3TestServer.h"
#include "support/StorageTestSupport.h"

namespace {

using namespace shelltest;
using testsupport::S3TestServer;

// The names of the top rows of the window's list.
std::vector<std::string> listedNames(StorageWindow& window)
{
    std::vector<std::string> names;
    auto* list = window.findChild<StorageListView*>();
    if (!list)
        return names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (const auto item = storageItemAt(list->model()->index(row, 0)))
            names.push_back(item->name());
    return names;
}

// The child of that name, listing the folder first.
std::shared_ptr<StorageItem> child(const std::shared_ptr<StorageItem>& folder, const std::string& name)
{
    if (!folder || testsupport::runRequest(folder->enumChildrenRequest()).error)
        return nullptr;
    for (const auto& item : folder->children().value_or(StorageItem::Children()))
        if (item->name() == name)
            return item;
    return nullptr;
}

class EndToEndShellTest : public ShellTest {};

TEST_F(EndToEndShellTest, ASavedAccountOpensFromItsRowListsItsBucketsAndDisconnectsWithItsWindow)
{
    S3TestServer server;
    ASSERT_TRUE(server.start());
    std::vector<std::string> buckets = {S3TestServer::uniqueBucketName("one"), S3TestServer::uniqueBucketName("two")};
    for (const auto& bucket : buckets)
        ASSERT_TRUE(server.createBucket(bucket));
    ASSERT_TRUE(server.putObject(buckets[0], "a/b/deep.txt", "deep"));

    AmazonS3CompatibleAccount saved("E2E-ACCOUNT");
    saved.setEndPoint("http://" + server.endpoint());
    saved.setAccessKeyID(S3TestServer::accessKeyId());
    saved.setEncodedSecretAccessKey(UT::encode(S3TestServer::secretAccessKey()));
    standardUserDefaults().set(DEFAULTS_KEY_ACCOUNTS,
                               AccountRecords::save({std::make_shared<AmazonS3CompatibleAccount>(saved)}, {}));

    start();
    ASSERT_EQ(delegate->accounts().size(), 1u);
    const auto account = delegate->accounts()[0];
    delegate->popover()->show(true);
    auto* table = delegate->accountListViewController()->accountListView()->tableView();
    QRect row;
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        row = table->visualRect(table->model()->index(0, 0));
        return !row.isEmpty();
    }));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());

    ASSERT_TRUE(testsupport::pumpUntil([&] { return delegate->storageWindows().size() == 1; }, std::chrono::seconds(30)));
    StorageWindow* window = delegate->storageWindows()[0];
    std::sort(buckets.begin(), buckets.end());
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        auto names = listedNames(*window);
        std::sort(names.begin(), names.end());
        return names == buckets;
    }, std::chrono::seconds(30))) << testing::PrintToString(listedNames(*window));
    EXPECT_EQ(delegate->accountState(*account), AccountState::connected);

    const auto deep = child(child(child(delegate->rootStorageItem(account), buckets[0]), "a"), "b");
    const auto file = child(deep, "deep.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(delegate->accountOfStorageItem(*file), account);
    const auto localRoot = std::make_shared<LocalFileStorageItem>();
    EXPECT_EQ(delegate->accountOfStorageItem(*std::make_shared<LocalFileStorageItem>(localRoot, false, "f", 1, std::nullopt)),
              nullptr);

    window->close();
    EXPECT_EQ(delegate->accountState(*account), AccountState::disconnected);
    EXPECT_EQ(delegate->accountOfStorageItem(*file), nullptr);
}

}  // namespace
