#include <gtest/gtest.h>

#include "account/AmazonS3CompatibleAccount.h"
#include "accountwindow/HistoryListView.h"
#include "application/AppDelegate.h"
#include "application/ApplicationTestSupport.h"
#include "support/RecordingUserNotificationCenter.h"
#include "support/TestSupport.h"

namespace {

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

using Mode = AccountListViewController::Mode;

class AppDelegateNotificationsTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        applicationIsTerminating = false;
        apptest::writeInitializeInfoCache();
        delegate = std::make_shared<AppDelegate>(AppDelegate::Clock {}, [] {});
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(delegate->isInitialized());
        SystemInfos::setLanguage(Language::en);
    }
    void TearDown() override
    {
        delegate->applicationWillTerminate();
        SystemInfos::setLanguage(Language::system);
        applicationIsTerminating = false;
    }

    std::map<std::string, std::string> historyInfo(const std::string& id) const
    {
        return {{AppDelegate::USER_NOTIFICATION_TYPE, AppDelegate::USER_NOTIFICATION_TYPE_HISTORY},
                {AppDelegate::USER_NOTIFICATION_HISTORY_ID, id}};
    }

    apptest::PrivateRuntime runtime;
    testsupport::UserNotificationRecording notifications;
    std::shared_ptr<Account> account = std::make_shared<AmazonS3CompatibleAccount>(std::string("account-a"));
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateNotificationsTest, EveryStoredEventGivesOneNotificationInOrder)
{
    delegate->addHistories(account, notifies({
                                        {.path = "/bucket/folder/report.pdf", .en = "Uploaded", .ja = "アップロード"},
                                        {.path = std::nullopt, .en = "Service news", .ja = "お知らせ"},
                                        {.path = "/bucket/folder/", .en = "Deleted", .ja = "削除"},
                                        {.path = "/bucket/skipped.txt", .valid = false},
                                    }));
    const auto histories = delegate->histories();
    ASSERT_EQ(histories.size(), 3u);
    ASSERT_EQ(notifications.delivered().size(), 3u);
    const std::vector<std::string> texts = {"report.pdf Uploaded", " Service news", " Deleted"};
    for (std::size_t index = 0; index < texts.size(); ++index) {
        SCOPED_TRACE(index);
        const auto& notification = notifications.delivered()[index];
        EXPECT_EQ(notification.title, "");
        EXPECT_EQ(notification.informativeText, texts[index]);
        // The store lists the newest first.
        EXPECT_EQ(notification.userInfo, historyInfo(histories[texts.size() - 1 - index]->id()));
    }

    // A Japanese system with the setting "system" gives the Japanese text.
    SystemInfos::loadLanguageSetting({"ja-JP"});
    SystemInfos::setLanguage(Language::system);
    delegate->addHistories(account, notifies({{.path = "/b/a.txt", .en = "Uploaded", .ja = "アップロード"}}));
    ASSERT_EQ(notifications.delivered().size(), 4u);
    EXPECT_EQ(notifications.delivered().back().informativeText, "a.txt アップロード");

    // Once termination began, events are stored without a notification.
    delegate->finalize();
    delegate->addHistories(account, notifies({{.path = "/b/late.txt"}}));
    EXPECT_EQ(delegate->histories().size(), 5u);
    EXPECT_EQ(notifications.delivered().size(), 4u);
}

TEST_F(AppDelegateNotificationsTest, ClickingAHistoryNotificationShowsItsEntryWhereTheAccountWindowAllows)
{
    delegate->addHistories(account, notifies({{.path = "/b/one.txt"}, {.path = "/b/two.txt"}}));
    ASSERT_EQ(notifications.delivered().size(), 2u);
    const auto first = notifications.delivered()[0].userInfo;
    AccountListViewController* controller = delegate->accountListViewController();
    Popover* popover = delegate->popover();
    HistoryListView* list = controller->historyListView();

    // Not a history notification: nothing at all.
    popover->close();
    for (const auto& info : std::vector<std::map<std::string, std::string>> {
             {}, {{AppDelegate::USER_NOTIFICATION_TYPE, "other"}, {AppDelegate::USER_NOTIFICATION_HISTORY_ID, "1"}},
             {{AppDelegate::USER_NOTIFICATION_TYPE, AppDelegate::USER_NOTIFICATION_TYPE_HISTORY}}})
        delegate->showHistoryOfNotification(info);
    EXPECT_EQ(controller->mode(), Mode::account);
    EXPECT_FALSE(popover->isShown());

    // Account list: switches to the history, selects the entry (the older, row 1) and shows.
    delegate->showHistoryOfNotification(first);
    EXPECT_EQ(controller->mode(), Mode::history);
    EXPECT_EQ(list->tableView()->selectedRow(), 1);
    EXPECT_TRUE(popover->isShown());

    // An edit form is up: nothing changes.
    controller->setMode(Mode::account);
    controller->showEditView(account);
    ASSERT_EQ(controller->mode(), Mode::editAccount);
    popover->close();
    delegate->showHistoryOfNotification(first);
    EXPECT_EQ(controller->mode(), Mode::editAccount);
    EXPECT_FALSE(popover->isShown());
}

TEST_F(AppDelegateNotificationsTest, ClickingTheNotificationOfARemovedEntrySwitchesButDoesNotShow)
{
    delegate->addHistories(account, notifies({{.path = "/b/gone.txt"}}));
    ASSERT_EQ(notifications.delivered().size(), 1u);
    delegate->removeAllHistories();
    EXPECT_TRUE(delegate->histories().empty());
    delegate->popover()->close();

    delegate->showHistoryOfNotification(notifications.delivered()[0].userInfo);
    EXPECT_EQ(delegate->accountListViewController()->mode(), Mode::history);
    EXPECT_FALSE(delegate->popover()->isShown());
}

}  // namespace
