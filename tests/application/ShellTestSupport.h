// What the shell's account, connection and window tests share: an account whose
// connects wait for the test, a delegate with a recording status item, a chosen
// notification bus and a clock the test moves, and helpers to find its sheets and
// windows.
#pragma once

#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/AccountBase.h"
#include "account/PassCodeInputViewController.h"
#include "application/AppDelegate.h"
#include "application/ApplicationTestSupport.h"
#include "lib/DateUtil.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/SystemInfos.h"
#include "lib/UserNotificationCenter.h"
#include "storagewindow/StorageWindow.h"
#include "support/MemoryStorage.h"
#include "support/TestSupport.h"

namespace shelltest {

// An account whose connects wait until the test answers them, and which records the
// roots handed back to it.
class FakeAccount final : public AccountBase {
public:
    struct Connect {
        bool forInternal = false;
        ConnectCompletion completion;
    };

    explicit FakeAccount(const std::string& name, std::string id = AccountBase::makeID()) : AccountBase(std::move(id))
    {
        setAccountName(name);
    }

    const char* accountType() const override { return "fake"; }
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor*) const override { return nullptr; }
    void connect(bool forInternal, ConnectCompletion completion) override
    {
        connects.push_back({forInternal, std::move(completion)});
        waiting.push_back(connects.size() - 1);
    }
    void close(const std::shared_ptr<StorageItem>& root) override { closed.push_back(root); }

    int connectCount(bool forInternal) const
    {
        int count = 0;
        for (const auto& connect : connects)
            count += connect.forInternal == forInternal ? 1 : 0;
        return count;
    }
    // Answers the oldest unanswered connect.
    void answer(std::shared_ptr<StorageItem> root, std::optional<StorageError> error = std::nullopt)
    {
        ASSERT_FALSE(waiting.empty());
        const auto index = waiting.front();
        waiting.erase(waiting.begin());
        // A connect made from inside the completion must not move it.
        const auto completion = std::move(connects[index].completion);
        completion(std::move(root), std::move(error));
    }

    std::vector<Connect> connects;
    std::vector<std::size_t> waiting;
    std::vector<std::shared_ptr<StorageItem>> closed;

protected:
    std::string fallbackName() const override { return m_accountName; }
    StringID typeNameID() const override { return StringID::amazonS3CompatibleAccountName; }
    ImageID imageID() const override { return ImageID::amazons3compatible; }
};

// A saved account record of texts.
inline platform::DefaultsValue record(std::map<std::string, std::string> values)
{
    platform::DefaultsValue::Dictionary dictionary;
    for (auto& [key, value] : values)
        dictionary.emplace(key, platform::DefaultsValue(value));
    return dictionary;
}

// The "accountid" of each stored record, in stored order.
inline std::vector<std::string> storedIDs()
{
    std::vector<std::string> ids;
    for (const auto& element : standardUserDefaults().array(DEFAULTS_KEY_ACCOUNTS).value_or(platform::DefaultsValue::Array())) {
        const auto* dictionary = element.dictionary();
        const auto found = dictionary ? dictionary->find(ACCOUNT_KEY_ID) : platform::DefaultsValue::Dictionary::const_iterator();
        ids.push_back(dictionary && found != dictionary->end() && found->second.text() ? *found->second.text() : "?");
    }
    return ids;
}

// The delegate with a fake tray item, a notification bus of the test's choosing (none
// by default) and the test's clock; records are added straight to its list.
class ShellDelegate : public AppDelegate {
public:
    explicit ShellDelegate(Date* now, QDBusConnection bus = QDBusConnection(QStringLiteral("no bus")))
        : AppDelegate([now] { return *now; }, [] {}), m_bus(std::move(bus))
    {
    }

    std::shared_ptr<AccountInfo> addAccount(std::shared_ptr<Account> account)
    {
        m_accountInfos.push_back(std::make_shared<AccountInfo>(std::move(account)));
        return m_accountInfos.back();
    }
    void dropAccount(const Account& account)
    {
        std::erase_if(m_accountInfos, [&](const auto& info) { return info->account->id() == account.id(); });
    }

    apptest::FakeStatusItem* statusItem = nullptr;

protected:
    std::unique_ptr<StatusItem> makeStatusItem() override
    {
        auto item = std::make_unique<apptest::FakeStatusItem>();
        statusItem = item.get();
        return item;
    }
    QDBusConnection notificationBus() override { return m_bus; }

private:
    QDBusConnection m_bus;
};

// An initialized delegate in a private home, English texts, taken down at the end.
class ShellTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        applicationIsTerminating = false;
        SystemInfos::setLanguage(Language::en);
    }
    void TearDown() override
    {
        for (QMessageBox* box : alerts())
            box->reject();
        if (delegate)
            delegate->finalize();
        delegate.reset();
        UserNotificationCenter::setDefaultUserNotificationCenter(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        applicationIsTerminating = false;
        SystemInfos::setLanguage(Language::system);
    }

    void start(QDBusConnection bus = QDBusConnection(QStringLiteral("no bus")))
    {
        delegate = std::make_shared<ShellDelegate>(&now, std::move(bus));
        Application::setShared(delegate);
        delegate->initialize();
    }

    // A root over a store with these folders.
    std::shared_ptr<StorageItem> makeRoot(const std::string& name, const std::vector<std::string>& folders = {})
    {
        auto storage = testsupport::MemoryStorage::make();
        for (const auto& folder : folders)
            storage->putFolder(folder);
        storages.push_back(storage);
        return storage->makeRoot(name);
    }

    // Opens the account's window, answers its connect with a new root and waits for it.
    std::shared_ptr<StorageItem> connectAccount(const std::shared_ptr<FakeAccount>& account)
    {
        const auto root = makeRoot(account->displayName());
        delegate->openAccount(account, std::nullopt, false, {});
        account->answer(root);
        return root;
    }

    // The windows that show the account, in the delegate's order.
    std::vector<StorageWindow*> windowsOf(const Account& account) const
    {
        std::vector<StorageWindow*> found;
        for (StorageWindow* window : delegate->storageWindows())
            if (window->viewController()->account() && window->viewController()->account()->id() == account.id())
                found.push_back(window);
        return found;
    }

    // The message boxes on screen.
    static std::vector<QMessageBox*> alerts()
    {
        std::vector<QMessageBox*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                found.push_back(box);
        return found;
    }

    PassCodeInputViewController* passCodeSheet() const
    {
        for (auto* sheet : delegate->accountListViewController()->window()->findChildren<PassCodeInputViewController*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    AppDelegate::Date now = *DateUtil::date(std::string("2026/03/04 05:06:07"));
    std::shared_ptr<ShellDelegate> delegate;
    std::vector<std::shared_ptr<testsupport::MemoryStorage>> storages;
};

}  // namespace shelltest
