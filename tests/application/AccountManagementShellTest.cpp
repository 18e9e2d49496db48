#include <QAbstractButton>
#include <QPushButton>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accountwindow/AccountListView.h"
#include "application/ShellTestSupport.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"
#include "support/LogCapture.h"

namespace {

using namespace shelltest;
using platform::DefaultsValue;

// What happened to the accounts, in order, across all of them.
std::vector<std::string> journal;

// An account that writes its life into the journal; its connects answer at once, on a
// later turn of the main queue, with a root over a store of its own.
class JournalAccount final : public AccountBase {
public:
    explicit JournalAccount(const std::string& name, std::string id = AccountBase::makeID()) : AccountBase(std::move(id))
    {
        setAccountName(name);
    }
    const char* accountType() const override { return "journal"; }
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor*) const override { return nullptr; }

    void activate() override { journal.push_back("activate " + displayName()); }
    void deactivate() override { journal.push_back("deactivate " + displayName()); }
    void removeData() override { journal.push_back("remove data " + displayName()); }
    void configDidUpdate() override { journal.push_back("config did update " + displayName()); }
    void connect(bool forInternal, ConnectCompletion completion) override
    {
        if (forInternal) {
            // Internal callers wait until the test lets them.
            internalCompletions.push_back(std::move(completion));
            return;
        }
        auto storage = testsupport::MemoryStorage::make();
        auto root = storage->makeRoot(displayName());
        storages.push_back(storage);
        platform::DispatchQueue::main()->async([completion = std::move(completion), root] { completion(root, std::nullopt); });
    }

    std::vector<ConnectCompletion> internalCompletions;
    std::vector<std::shared_ptr<testsupport::MemoryStorage>> storages;

protected:
    std::string fallbackName() const override { return m_accountName; }
    StringID typeNameID() const override { return StringID::amazonS3CompatibleAccountName; }
    ImageID imageID() const override { return ImageID::amazons3compatible; }
};

std::string describe(const Account& account) { return account.id() + ":" + account.typeName() + "/" + account.displayName(); }

class AccountManagementShellTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        journal.clear();
        // One saved account of the kind that stays hidden.
        standardUserDefaults().set(DEFAULTS_KEY_ACCOUNTS,
                                   DefaultsValue::Array {record({{"accountid", "V1"}, {"accounttype", "vellumcrate"}})});
        start();
    }

    std::shared_ptr<JournalAccount> create(const std::string& name)
    {
        auto account = std::make_shared<JournalAccount>(name);
        delegate->createAccount(account);
        return account;
    }

    // Opens one more storage window of the account and waits for it.
    void openWindow(const std::shared_ptr<Account>& account)
    {
        const auto before = windowsOf(*account).size();
        delegate->openAccount(account, std::nullopt, false, {});
        ASSERT_TRUE(testsupport::pumpUntil([&] { return windowsOf(*account).size() == before + 1; }));
    }

    int rows() const { return delegate->accountListViewController()->accountListView()->tableView()->numberOfRows(); }
    int selectedRow() const
    {
        return delegate->accountListViewController()->accountListView()->tableView()->selectedRow();
    }
};

TEST_F(AccountManagementShellTest, CreatedAccountsAreLoggedFirstSavedBeforeTheHiddenAndSelected)
{
    testsupport::LogCapture log;
    const auto alpha = create("alpha");
    const auto beta = create("beta");

    EXPECT_EQ(delegate->accounts(), (std::vector<std::shared_ptr<Account>> {alpha, beta}));
    EXPECT_EQ(storedIDs(), (std::vector<std::string> {alpha->id(), beta->id(), "V1"}));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(journal, (std::vector<std::string> {"activate alpha", "activate beta"}));
    EXPECT_EQ(delegate->accountState(*beta), AccountState::disconnected);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "application:create account " + describe(*alpha));
    EXPECT_EQ(lines[0].level, 'n');
    EXPECT_EQ(lines[1].text, "application:create account " + describe(*beta));
}

TEST_F(AccountManagementShellTest, UpdatingKeepsTheConnectionAndRenewsEveryWindowsAccounts)
{
    const auto alpha = create("alpha");
    const auto beta = create("beta");
    openWindow(alpha);
    openWindow(beta);
    const auto root = delegate->accountInfo(*alpha)->storageItem;
    ASSERT_NE(root, nullptr);
    journal.clear();

    testsupport::LogCapture log;
    auto edited = std::make_shared<JournalAccount>("alpha renamed", alpha->id());
    delegate->updateAccount(edited);

    const auto info = delegate->accountInfo(*alpha);
    EXPECT_EQ(info->account, alpha) << "the stored object stays";
    EXPECT_EQ(alpha->displayName(), "alpha renamed");
    EXPECT_EQ(info->state, AccountState::connected);
    EXPECT_EQ(info->storageItem, root);
    EXPECT_EQ(journal, std::vector<std::string> {"config did update alpha renamed"});
    EXPECT_EQ(selectedRow(), 0);
    for (StorageWindow* window : delegate->storageWindows())
        EXPECT_EQ(window->accounts(), (std::vector<std::shared_ptr<Account>> {alpha, beta}));
    // The array is a copy: it must outlive the pointer into it.
    const auto accounts = standardUserDefaults().array(DEFAULTS_KEY_ACCOUNTS);
    ASSERT_TRUE(accounts && !accounts->empty());
    const auto* saved = accounts->at(0).dictionary();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved->at(ACCOUNT_KEY_NAME).text(), "alpha renamed");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "application:" + alpha->id() + " update account " + edited->typeName() + "/alpha renamed");
}

TEST_F(AccountManagementShellTest, UnknownAccountsAreNeitherUpdatedNorRemoved)
{
    const auto alpha = create("alpha");
    // Whatever a save would write replaces this.
    standardUserDefaults().set(DEFAULTS_KEY_ACCOUNTS, DefaultsValue("untouched"));
    journal.clear();

    testsupport::LogCapture log;
    const auto stranger = std::make_shared<JournalAccount>("stranger");
    delegate->updateAccount(stranger);
    delegate->removeAccount(stranger);
    delegate->updateAccount(nullptr);
    delegate->removeAccount(nullptr);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(standardUserDefaults().string(DEFAULTS_KEY_ACCOUNTS), "untouched");
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(delegate->accounts(), std::vector<std::shared_ptr<Account>> {alpha});
}

TEST_F(AccountManagementShellTest, RemovingClosesOnlyItsWindowsCancelsItsWaitersAndDropsItsHistory)
{
    const auto alpha = create("alpha");
    const auto beta = create("beta");
    openWindow(alpha);
    openWindow(alpha);
    openWindow(beta);
    const auto event = [](const std::string& path) {
        return std::make_shared<const VellumcrateNotify>(VellumcrateNotify {
            .valid = true, .id = std::nullopt, .room = "", .action = VellumcrateNotify::Action::put, .path = path,
            .date = std::chrono::system_clock::now(), .message = {"Uploaded", "Uploaded"}, .meta = std::nullopt,
            .localPath = std::nullopt});
    };
    delegate->addHistories(alpha, {event("/b/a.txt")});
    delegate->addHistories(beta, {event("/b/b.txt")});
    std::vector<std::string> internalAnswers;
    delegate->internalStorageItem(alpha->id(), [&](std::shared_ptr<StorageItem> item, std::optional<StorageError> error) {
        const bool canceled = error && error->code() == StorageError::Code::canceled && error->nativeMessage().empty();
        internalAnswers.push_back(item ? "item" : canceled ? "canceled" : "other");
    });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return alpha->internalCompletions.size() == 1; }));
    journal.clear();

    testsupport::LogCapture log;
    delegate->removeAccount(alpha);

    EXPECT_TRUE(windowsOf(*alpha).empty());
    ASSERT_EQ(windowsOf(*beta).size(), 1u);
    EXPECT_TRUE(windowsOf(*beta)[0]->isVisible());
    EXPECT_EQ(internalAnswers, std::vector<std::string> {"canceled"});
    EXPECT_EQ(delegate->accounts(), std::vector<std::shared_ptr<Account>> {beta});
    EXPECT_EQ(delegate->accountInfo(*alpha), nullptr);
    EXPECT_EQ(rows(), 1);
    ASSERT_EQ(delegate->histories().size(), 1u);
    EXPECT_EQ(delegate->histories()[0]->accountID, beta->id());
    EXPECT_EQ(storedIDs(), (std::vector<std::string> {beta->id(), "V1"}));
    EXPECT_EQ(journal, (std::vector<std::string> {"remove data alpha", "deactivate alpha"}));
    for (StorageWindow* window : delegate->storageWindows())
        EXPECT_EQ(window->accounts(), std::vector<std::shared_ptr<Account>> {beta});
    const auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "application:remove account " + describe(*alpha));

    // The internal connect that was cut off answers late: nobody waits for it.
    alpha->internalCompletions[0](nullptr, StorageError(StorageError::Code::networkError, ""));
    EXPECT_EQ(internalAnswers.size(), 1u);
}

TEST_F(AccountManagementShellTest, ANewOrderShowsAtOnceAndIsSavedWithTheNextSave)
{
    const auto a = create("a");
    const auto b = create("b");
    const auto c = create("c");
    using Accounts = std::vector<std::shared_ptr<Account>>;

    delegate->reorderAccounts({c, a, b});
    EXPECT_EQ(delegate->accounts(), (Accounts {c, a, b}));
    EXPECT_EQ(storedIDs(), (std::vector<std::string> {a->id(), b->id(), c->id(), "V1"}));

    // A list that misses or repeats accounts loses none of them.
    delegate->reorderAccounts({b, b, std::make_shared<JournalAccount>("stranger")});
    EXPECT_EQ(delegate->accounts(), (Accounts {b, c, a}));
    delegate->reorderAccounts({c, a, b});

    delegate->finalize();
    EXPECT_EQ(storedIDs(), (std::vector<std::string> {c->id(), a->id(), b->id(), "V1"}));
}

TEST_F(AccountManagementShellTest, ResetRemovesEveryAccountAndTheQuitLeavesOnlyTheHiddenOnes)
{
    const auto alpha = create("alpha");
    openWindow(alpha);
    standardUserDefaults().set(DEFAULTS_KEY_LANGUAGE, std::string("ja"));
    journal.clear();

    delegate->resetSettings();
    EXPECT_TRUE(delegate->accounts().empty());
    EXPECT_TRUE(delegate->storageWindows().empty());
    EXPECT_EQ(journal, (std::vector<std::string> {"remove data alpha", "deactivate alpha"}));
    // A click would toggle on a later turn, before this marker.
    delegate->statusItem->click();
    bool marker = false;
    QMetaObject::invokeMethod(delegate->popover(), [&] { marker = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return marker; }));
    EXPECT_FALSE(delegate->popover()->isShown());

    // The quit's finalize writes the accounts again: only the hidden one.
    delegate->applicationWillTerminate();
    std::ifstream file(standardUserDefaults().filePath());
    const auto saved = nlohmann::json::parse(file);
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_TRUE(saved.contains("accounts"));
    EXPECT_EQ(storedIDs(), std::vector<std::string> {"V1"});
}

}  // namespace

namespace {

TEST_F(AccountManagementShellTest, ALanguageSwitchRenewsTheOpenStorageWindows)
{
    const auto alpha = create("alpha");
    openWindow(alpha);
    auto* controller = windowsOf(*alpha)[0]->viewController();
    for (const Language language : {Language::ja, Language::en}) {
        SCOPED_TRACE(name(language));
        delegate->setLanguage(language);
        EXPECT_EQ(controller->queueClearButton->text().toStdString(),
                  StringManager::shared().string(language, StringID::storageRequestQueueClearButtonTitle));
    }
}

}  // namespace
