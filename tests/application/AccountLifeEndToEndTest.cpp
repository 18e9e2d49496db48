#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

#include "account/AccountCreators.h"
#include "account/AmazonS3CompatibleAccount.h"
#include "account/AmazonS3CompatibleAccountEditView.h"
#include "accountwindow/AccountListView.h"
#include "accountwindow/NewAccountListView.h"
#include "application/NotificationBus.h"
#include "application/ShellTestSupport.h"
#include "lib/Constants.h"
#include "lib/view/PasteboardData.h"
#include "storagewindow/StorageItemRole.h"
#include "storagewindow/listview/StorageListModel.h"
#include "storagewindow/listview/StorageListOutlineView.h"
#include "storagewindow/listview/StorageListView.h"
#include "support/S3TestServer.h"

namespace {

using namespace shelltest;
using testsupport::S3TestServer;
using Mode = AccountListViewController::Mode;

// The index of the top row of the window's list that shows this name.
QModelIndex rowNamed(StorageWindow& window, const std::string& name)
{
    auto* list = window.findChild<StorageListView*>();
    if (!list)
        return {};
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const auto index = list->model()->index(row, 0);
        if (const auto item = storageItemAt(index); item && item->name() == name)
            return index;
    }
    return {};
}

void doubleClickRow(TableViewBaseTableView* table, int row)
{
    QRect rect;
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        rect = table->visualRect(table->model()->index(row, 0));
        return !rect.isEmpty();
    }));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

// The bodies of the history notifications the service got (the connection's own
// notification has a title).
std::vector<std::string> historyBodies(const FakeNotificationService& service)
{
    std::vector<std::string> bodies;
    for (const auto& notify : service.received())
        if (notify.summary.isEmpty())
            bodies.push_back(notify.body.toStdString());
    return bodies;
}

class AccountLifeEndToEndTest : public ShellTest {};

TEST_F(AccountLifeEndToEndTest, AnAccountMadeInTheFormListsUploadsNotifiesAndGoesWithItsWindow)
{
    S3TestServer server;
    ASSERT_TRUE(server.start());
    const std::string bucket = S3TestServer::uniqueBucketName("life");
    ASSERT_TRUE(server.createBucket(bucket));
    PrivateBus bus;
    FakeNotificationService service(bus.connect(), {QStringLiteral("body")});

    // The account window's form for an S3-compatible service, typed in.
    start(bus.connect());
    AccountListViewController* controller = delegate->accountListViewController();
    delegate->popover()->show(true);
    QTest::mouseClick(controller->addButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return controller->mode() == Mode::newAccount; }));
    const auto& creators = controller->newAccountListView()->accountCreators();
    const auto compatible = std::find_if(creators.begin(), creators.end(), [](const auto& creator) {
        return dynamic_cast<const AmazonS3CompatibleAccountCreator*>(creator.get()) != nullptr;
    });
    ASSERT_NE(compatible, creators.end());
    doubleClickRow(controller->newAccountListView()->tableView(), int(compatible - creators.begin()));
    AmazonS3CompatibleAccountEditView* form = nullptr;
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        form = dynamic_cast<AmazonS3CompatibleAccountEditView*>(controller->accountEditView());
        return form && controller->mode() == Mode::createAccount;
    }));
    QTest::keyClicks(form->endPointTextField, QString::fromStdString("http://" + server.endpoint()));
    QTest::keyClicks(form->accessKeyIDTextField, QString::fromStdString(S3TestServer::accessKeyId()));
    QTest::keyClicks(form->secretAccessKeyTextField, QString::fromStdString(S3TestServer::secretAccessKey()));
    form->okButton->click();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delegate->accounts().size() == 1; }));
    const std::string id = delegate->accounts()[0]->id();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return controller->mode() == Mode::account; }));

    // A new start on the same home lists it.
    delegate->finalize();
    delegate.reset();
    UserNotificationCenter::setDefaultUserNotificationCenter(nullptr);
    applicationIsTerminating = false;
    start(bus.connect());
    ASSERT_EQ(delegate->accounts().size(), 1u);
    const auto account = delegate->accounts()[0];
    EXPECT_EQ(account->id(), id);

    // Opening it lists the bucket.
    delegate->popover()->show(true);
    doubleClickRow(delegate->accountListViewController()->accountListView()->tableView(), 0);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delegate->storageWindows().size() == 1; }, std::chrono::seconds(30)));
    StorageWindow* window = delegate->storageWindows()[0];
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowNamed(*window, bucket).isValid(); }, std::chrono::seconds(30)));

    // A local file dropped on the bucket goes up, and its history entry is announced.
    const auto localFile = home.path() / "report.txt";
    std::ofstream(localFile) << "quarterly";
    auto* outline = window->findChild<StorageListView*>()->outlineView();
    QMimeData data;
    setPropertyList(data, PBOARD_TYPE_FILENAMES, {QString::fromStdString(localFile.string())});
    const QPoint at = outline->visualRect(rowNamed(*window, bucket)).center();
    for (const QEvent::Type type : {QEvent::DragEnter, QEvent::DragMove}) {
        QDragMoveEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier, type);
        QApplication::sendEvent(outline->viewport(), &event);
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(outline->viewport(), &drop);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !historyBodies(service).empty(); }, std::chrono::seconds(30)));
    ASSERT_EQ(delegate->histories().size(), 1u);
    const auto& history = *delegate->histories()[0];
    EXPECT_EQ(history.remotePath, "/" + bucket + "/report.txt");
    EXPECT_FALSE(history.message.en.empty());
    EXPECT_EQ(historyBodies(service), std::vector<std::string> {"report.txt " + history.message.en});

    // Removing the account closes its window.
    delegate->removeAccount(account);
    EXPECT_TRUE(delegate->storageWindows().empty());
    EXPECT_TRUE(delegate->accounts().empty());
    // Exactly one notification came of the upload: the marker is the next.
    UserNotificationCenter::defaultUserNotificationCenter()->deliverNotification({"marker", "", {}});
    ASSERT_TRUE(testsupport::pumpUntil([&] { return service.received().back().summary == "marker"; }));
    EXPECT_EQ(historyBodies(service).size(), 1u);
}

}  // namespace
