#include <QTimer>
#include <gtest/gtest.h>

#include "account/AmazonS3CompatibleAccount.h"
#include "accountwindow/HistoryListView.h"
#include "application/NotificationBus.h"
#include "application/ShellTestSupport.h"

namespace {

using namespace shelltest;
using Mode = AccountListViewController::Mode;

struct Event {
    std::optional<std::string> path;
    bool valid = true;
    std::string en = "Downloaded";
    std::string ja = "ダウンロード";
};

VellumcrateNotifies notifies(const std::vector<Event>& events)
{
    VellumcrateNotifies result;
    for (const auto& event : events)
        result.push_back(std::make_shared<const VellumcrateNotify>(VellumcrateNotify {
            .valid = event.valid,
            .id = std::nullopt,
            .room = "",
            .action = VellumcrateNotify::Action::put,
            .path = event.path,
            .date = std::chrono::system_clock::now(),
            .message = {event.en, event.ja},
            .meta = std::nullopt,
            .localPath = std::nullopt,
        }));
    return result;
}

class AppDelegateNotificationsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        apptest::writeInitializeInfoCache();
        start(client);
        // Told after the delegate's own hooks: once it fired, the delegate saw the signal.
        client.connect(QString::fromLatin1(DBusUserNotificationCenter::SERVICE),
                       QString::fromLatin1(DBusUserNotificationCenter::PATH),
                       QString::fromLatin1(DBusUserNotificationCenter::INTERFACE), QStringLiteral("NotificationClosed"),
                       &closedProbe, SLOT(start()));
    }

    // Waits until the service saw this many Notify calls.
    bool received(std::size_t count)
    {
        return testsupport::pumpUntil([&] { return service.received().size() >= count; });
    }
    // Every signal the service sent before has reached the delegate.
    void flushSignals()
    {
        closedProbe.stop();
        service.closeNotification(9999);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return closedProbe.isActive(); }));
        closedProbe.stop();
    }

    PrivateBus bus;
    FakeNotificationService service {bus.connect(), {QStringLiteral("body")}};
    QDBusConnection client = bus.connect();
    QTimer closedProbe;
    std::shared_ptr<Account> account = std::make_shared<AmazonS3CompatibleAccount>(std::string("account-a"));
};

TEST_F(AppDelegateNotificationsTest, EveryStoredEventGivesOneClickableNotificationInOrder)
{
    delegate->addHistories(account, notifies({
                                        {.path = "/bucket/folder/report.pdf", .en = "Uploaded", .ja = "アップロード"},
                                        {.path = std::nullopt, .en = "Service news", .ja = "お知らせ"},
                                        {.path = "/bucket/folder/", .en = "Deleted", .ja = "削除"},
                                        {.path = "/bucket/skipped.txt", .valid = false},
                                    }));
    EXPECT_EQ(delegate->histories().size(), 3u);
    ASSERT_TRUE(received(3));
    auto calls = service.received();
    ASSERT_EQ(calls.size(), 3u);
    const QStringList bodies = {"report.pdf Uploaded", " Service news", " Deleted"};
    for (int index = 0; index < bodies.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(calls[index].summary, "");
        EXPECT_EQ(calls[index].body, bodies[index]);
        EXPECT_EQ(calls[index].actions, (QStringList {"default", ""}));
    }

    // A Japanese system with the setting "system" gives the Japanese text.
    SystemInfos::loadLanguageSetting({"ja-JP"});
    SystemInfos::setLanguage(Language::system);
    delegate->addHistories(account, notifies({{.path = "/b/a.txt", .en = "Uploaded", .ja = "アップロード"}}));
    ASSERT_TRUE(received(4));
    EXPECT_EQ(service.received()[3].body, "a.txt アップロード");

    // Once termination began, events are stored without a notification: the next
    // Notify the service sees is the marker.
    delegate->finalize();
    delegate->addHistories(account, notifies({{.path = "/b/late.txt"}}));
    EXPECT_EQ(delegate->histories().size(), 5u);
    UserNotificationCenter::defaultUserNotificationCenter()->deliverNotification({"marker", "", {}});
    ASSERT_TRUE(received(5));
    calls = service.received();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4].summary, "marker");
    EXPECT_TRUE(calls[4].actions.isEmpty()) << "nothing to show for it";
}

TEST_F(AppDelegateNotificationsTest, ClickingShowsTheEntryOnlyFromTheAccountListOrTheHistory)
{
    delegate->addHistories(account, notifies({{.path = "/b/one.txt"}, {.path = "/b/two.txt"}}));
    ASSERT_TRUE(received(2));
    AccountListViewController* controller = delegate->accountListViewController();
    Popover* popover = delegate->popover();
    HistoryListView* list = controller->historyListView();

    // From the account list: the history, the entry of "one.txt" (the older, row 1)
    // selected, the popover shown.
    ASSERT_FALSE(popover->isShown());
    service.invokeAction(1, "default");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return popover->isShown(); }));
    EXPECT_EQ(controller->mode(), Mode::history);
    EXPECT_EQ(list->tableView()->selectedRow(), 1);

    // An edit form is up: nothing changes.
    popover->close();
    controller->setMode(Mode::account);
    controller->showEditView(account);
    ASSERT_EQ(controller->mode(), Mode::editAccount);
    service.invokeAction(2, "default");
    // Another action, an unknown id: nothing either.
    service.invokeAction(1, "other");
    service.invokeAction(77, "default");
    flushSignals();
    EXPECT_EQ(controller->mode(), Mode::editAccount);
    EXPECT_FALSE(popover->isShown());
}

TEST_F(AppDelegateNotificationsTest, SignalsCountOnlyFromTheOwnerOfTheServiceName)
{
    delegate->addHistories(account, notifies({{.path = "/b/shown.txt"}}));
    ASSERT_TRUE(received(1));
    AccountListViewController* controller = delegate->accountListViewController();

    // Another connection on the bus, which does not own the service's name, claims a click
    // on notification 1 and its close.
    QDBusConnection other = bus.connect();
    sendNotificationSignal(other, "ActionInvoked", {QVariant(uint(1)), QVariant(QStringLiteral("default"))});
    sendNotificationSignal(other, "NotificationClosed", {QVariant(uint(1)), QVariant(uint(2))});
    // The bus routes a connection's messages in order: once it answers this call it has
    // passed both signals on, before anything the service sends from now on.
    const QDBusMessage answer = other.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
    flushSignals();
    EXPECT_EQ(controller->mode(), Mode::account);
    EXPECT_FALSE(delegate->popover()->isShown());

    // The service's own click still finds notification 1.
    service.invokeAction(1, "default");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delegate->popover()->isShown(); }));
    EXPECT_EQ(controller->mode(), Mode::history);
}

TEST_F(AppDelegateNotificationsTest, AClosedNotificationOrARemovedEntryShowsNothing)
{
    delegate->addHistories(account, notifies({{.path = "/b/gone.txt"}, {.path = "/b/closed.txt"}}));
    ASSERT_TRUE(received(2));
    AccountListViewController* controller = delegate->accountListViewController();

    // The service closed it: a later click on its id is no longer ours.
    service.closeNotification(2);
    service.invokeAction(2, "default");
    flushSignals();
    EXPECT_EQ(controller->mode(), Mode::account);

    // The entry went meanwhile: the history shows, the popover does not.
    delegate->removeAllHistories();
    EXPECT_TRUE(delegate->histories().empty());
    service.invokeAction(1, "default");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return controller->mode() == Mode::history; }));
    flushSignals();
    EXPECT_FALSE(delegate->popover()->isShown());
}

TEST_F(AppDelegateNotificationsTest, WithoutTheServiceAClickOnTheTrayMessageShowsTheLastEntry)
{
    ShellTest::TearDown();
    ShellTest::SetUp();
    start();  // no bus: the status item's message
    delegate->addHistories(account, notifies({{.path = "/b/first.txt"}, {.path = "/b/last.txt"}}));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return delegate->statusItem->messages.size() == 2; }));
    EXPECT_EQ(delegate->statusItem->messages.back().text, "last.txt Downloaded");

    emit delegate->statusItem->messageClicked();
    EXPECT_EQ(delegate->accountListViewController()->mode(), Mode::history);
    EXPECT_EQ(delegate->accountListViewController()->historyListView()->tableView()->selectedRow(), 0);
    EXPECT_TRUE(delegate->popover()->isShown());
}

}  // namespace
