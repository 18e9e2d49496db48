#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "account/AccountPassCode.h"
#include "application/ShellTestSupport.h"
#include "lib/StringManager.h"

namespace {

using namespace shelltest;

// The completions' answers, in the order they came.
struct Answers {
    std::vector<bool> values;
    std::function<void(bool)> completion()
    {
        return [this](bool value) { values.push_back(value); };
    }
};

class ConnectionShellTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
    }

    std::shared_ptr<FakeAccount> addAccount(const std::string& name, const std::string& initialFolder = {})
    {
        auto account = std::make_shared<FakeAccount>(name);
        account->setInitialPath(initialFolder);
        delegate->addAccount(account);
        return account;
    }

    std::shared_ptr<FakeAccount> addLockedAccount(const std::string& name, const std::string& passCode)
    {
        auto account = addAccount(name);
        account->setEncodedPassCode(AccountPassCode::encode(passCode, *account));
        // The sheet comes up on the popover's window.
        delegate->popover()->show(true);
        return account;
    }

    using Window = std::pair<std::optional<std::string>, bool>;
    // The initial path and the close flag of each window of the account.
    std::vector<Window> windowPlaces(const Account& account) const
    {
        std::vector<Window> places;
        for (StorageWindow* window : windowsOf(account))
            places.emplace_back(window->initialPath(), window->closeIfInvalidInitialPath());
        return places;
    }

    void typePassCode(const QString& code)
    {
        PassCodeInputViewController* sheet = nullptr;
        ASSERT_TRUE(testsupport::pumpUntil([&] { return (sheet = passCodeSheet()) != nullptr; }));
        sheet->passCodeText->clear();
        QTest::keyClicks(sheet->passCodeText, code);
        QTest::mouseClick(sheet->okButton, Qt::LeftButton);
    }
};

TEST_F(ConnectionShellTest, RequestsWhileConnectingShareOneConnectAndOpenTheirWindowsInOrder)
{
    using Path = std::optional<std::string>;
    struct Case {
        const char* name;
        std::string initialFolder;
        std::vector<Path> requests;
        std::vector<Window> windows;
    };
    const std::vector<Case> cases = {
        {"two paths", "", {"/x", "/y"}, {{"/x", true}, {"/y", true}}},
        {"no path beside a path", "", {std::nullopt, "/x"}, {{"/x", true}}},
        {"two without a path", "", {std::nullopt, std::nullopt}, {{std::nullopt, false}}},
        {"initial folder without its slash", "x/y", {std::nullopt}, {{"/x/y", false}}},
        {"initial folder with its slash", "/x", {std::nullopt}, {{"/x", false}}},
        {"a path over the initial folder", "x", {"/y", std::nullopt}, {{"/y", true}, {"/x", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto account = addAccount(c.name, c.initialFolder);
        Answers answers;
        for (const auto& path : c.requests)
            delegate->openAccount(account, path, false, answers.completion());
        EXPECT_EQ(delegate->accountState(*account), AccountState::connecting);
        EXPECT_EQ(account->connectCount(false), 1);
        EXPECT_TRUE(answers.values.empty());
        EXPECT_TRUE(windowsOf(*account).empty());

        const auto root = makeRoot(c.name, {"/x/y", "/y"});
        account->answer(root);
        EXPECT_EQ(delegate->accountState(*account), AccountState::connected);
        EXPECT_EQ(delegate->rootStorageItem(account), root);
        EXPECT_EQ(windowPlaces(*account), c.windows);
        EXPECT_EQ(answers.values, std::vector<bool>(c.requests.size(), true));
        EXPECT_EQ(account->connectCount(false), 1);
    }
}

TEST_F(ConnectionShellTest, AConnectedAccountOpensAnotherWindowAtOnceAndClosesThePopover)
{
    const auto account = addAccount("alpha");
    connectAccount(account);
    ASSERT_EQ(windowsOf(*account).size(), 1u);
    for (int opening = 2; opening <= 3; ++opening) {
        delegate->popover()->show(true);
        Answers answers;
        delegate->openAccount(account, std::nullopt, false, answers.completion());
        EXPECT_EQ(answers.values, std::vector<bool> {true});
        EXPECT_EQ(windowsOf(*account).size(), size_t(opening));
        EXPECT_FALSE(delegate->popover()->isShown());
    }
    EXPECT_EQ(account->connectCount(false), 1);
    // An account the shell does not list is ignored, its completion never called.
    Answers ignored;
    delegate->openAccount(std::make_shared<FakeAccount>("stranger"), std::nullopt, false, ignored.completion());
    EXPECT_TRUE(ignored.values.empty());
    EXPECT_EQ(delegate->storageWindows().size(), 3u);
}

TEST_F(ConnectionShellTest, CancellingThePassCodeOpensNothingAndTheNextOpeningAsksAgain)
{
    const auto account = addLockedAccount("locked", "1234");
    Answers answers;
    delegate->openAccount(account, std::string("/x"), false, answers.completion());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return passCodeSheet() != nullptr; }));
    EXPECT_EQ(delegate->accountState(*account), AccountState::connecting);
    // A second request while the sheet is up waits for the same answer.
    delegate->openAccount(account, std::nullopt, false, answers.completion());

    QTest::mouseClick(passCodeSheet()->cancelButton, Qt::LeftButton);
    EXPECT_EQ(answers.values, (std::vector<bool> {false, false}));
    EXPECT_EQ(delegate->accountState(*account), AccountState::disconnected);
    EXPECT_EQ(account->connects.size(), 0u);
    EXPECT_TRUE(delegate->storageWindows().empty());
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(testsupport::pumpUntil([&] { return passCodeSheet() == nullptr; }));

    delegate->openAccount(account, std::nullopt, false, answers.completion());
    EXPECT_TRUE(testsupport::pumpUntil([&] { return passCodeSheet() != nullptr; }));
}

TEST_F(ConnectionShellTest, AWrongPassCodeAlertsOnTheSheetAndTheRightOneConnects)
{
    const auto account = addLockedAccount("locked", "1234");
    Answers answers;
    delegate->openAccount(account, std::nullopt, false, answers.completion());
    typePassCode("9999");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return alerts().size() == 1; }));
    const QString invalid =
        QString::fromStdString(StringManager::shared().string(Language::en, StringID::errorMessageInvalidPassCode));
    EXPECT_TRUE(alerts()[0]->text() == invalid || alerts()[0]->informativeText() == invalid);
    EXPECT_EQ(account->connects.size(), 0u);
    alerts()[0]->accept();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return alerts().empty(); }));

    typePassCode("1234");
    ASSERT_EQ(account->connectCount(false), 1);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return passCodeSheet() == nullptr; }));
    account->answer(makeRoot("locked"));
    EXPECT_EQ(windowsOf(*account).size(), 1u);
    EXPECT_EQ(answers.values, std::vector<bool> {true});
    EXPECT_TRUE(alerts().empty());
}

TEST_F(ConnectionShellTest, AFailedConnectAlertsOnceOnTheAccountWindowAndLeavesTheAccountReadyToTryAgain)
{
    const auto account = addAccount("alpha");
    Answers answers;
    delegate->openAccount(account, std::string("/x"), false, answers.completion());
    delegate->openAccount(account, std::string("/y"), false, answers.completion());
    account->answer(nullptr, StorageError(StorageError::Code::loginFailed, "denied"));

    EXPECT_EQ(answers.values, (std::vector<bool> {false, false}));
    EXPECT_EQ(delegate->accountState(*account), AccountState::disconnected);
    EXPECT_EQ(delegate->rootStorageItem(account), nullptr);
    EXPECT_TRUE(delegate->storageWindows().empty());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !alerts().empty(); }));
    const auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->parentWidget(), delegate->accountListViewController()->window());
    EXPECT_EQ(shown[0]->text().toStdString(), *StringManager::shared().errorText(StorageError::Code::loginFailed));
    EXPECT_EQ(shown[0]->informativeText(), "denied");
    shown[0]->accept();

    // The earlier positions are gone: the next connect opens only what it asks for.
    delegate->openAccount(account, std::nullopt, false, answers.completion());
    EXPECT_EQ(account->connectCount(false), 2);
    account->answer(makeRoot("alpha"));
    EXPECT_EQ(windowPlaces(*account), (std::vector<Window> {{std::nullopt, false}}));
    EXPECT_EQ(answers.values, (std::vector<bool> {false, false, true}));
}

TEST_F(ConnectionShellTest, AnAccountRemovedWhileItConnectsGivesItsRootBackAndOpensNothing)
{
    const auto account = addAccount("alpha");
    Answers answers;
    delegate->openAccount(account, std::nullopt, false, answers.completion());
    delegate->dropAccount(*account);
    const auto root = makeRoot("alpha");
    account->answer(root);

    EXPECT_EQ(account->closed, std::vector<std::shared_ptr<StorageItem>> {root});
    EXPECT_EQ(answers.values, std::vector<bool> {false});
    EXPECT_TRUE(delegate->storageWindows().empty());
    EXPECT_TRUE(alerts().empty());
}

TEST_F(ConnectionShellTest, TheInternalConnectionIsMadeOnceAndReusedForTenSeconds)
{
    const auto account = addAccount("alpha");
    struct Answer {
        std::shared_ptr<StorageItem> item;
        std::optional<StorageError> error;
    };
    std::vector<Answer> answers;
    bool returned = false;
    bool answeredInside = false;
    const auto ask = [&](const std::string& id) {
        returned = false;
        delegate->internalStorageItem(id, [&](std::shared_ptr<StorageItem> item, std::optional<StorageError> error) {
            answeredInside = answeredInside || !returned;
            answers.push_back({std::move(item), std::move(error)});
        });
        returned = true;
    };

    ask(account->id());
    ask(account->id());
    EXPECT_EQ(account->connectCount(true), 1);
    const auto first = makeRoot("alpha");
    account->answer(first);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].item, first);
    EXPECT_EQ(answers[1].item, first);

    now += std::chrono::seconds(5);
    ask(account->id());
    EXPECT_EQ(answers.size(), 2u);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers[2].item, first);

    // Ten seconds after the connect answered, not after the last use.
    now += std::chrono::seconds(6);
    ask(account->id());
    EXPECT_EQ(account->connectCount(true), 2);
    const auto second = makeRoot("alpha");
    account->answer(second);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[3].item, second);
    // The dropped root is not handed back, and no window connection was made.
    EXPECT_TRUE(account->closed.empty());
    EXPECT_EQ(account->connectCount(false), 0);
    EXPECT_EQ(delegate->accountState(*account), AccountState::disconnected);

    ask("no such account");
    EXPECT_EQ(answers.size(), 4u);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return answers.size() == 5; }));
    EXPECT_EQ(answers[4].item, nullptr);
    EXPECT_EQ(answers[4].error, StorageError(StorageError::Code::networkError, ""));
    EXPECT_FALSE(answeredInside);
}

TEST_F(ConnectionShellTest, AFailedInternalConnectAnswersItsWaitersAndTheNextRequestConnectsAgain)
{
    const auto account = addAccount("alpha");
    std::vector<std::optional<StorageError>> errors;
    const auto ask = [&] {
        delegate->internalStorageItem(account->id(), [&](std::shared_ptr<StorageItem> item, std::optional<StorageError> error) {
            EXPECT_EQ(item, nullptr);
            errors.push_back(std::move(error));
        });
    };
    ask();
    ask();
    const StorageError failure(StorageError::Code::networkError, "unreachable");
    account->answer(nullptr, failure);
    EXPECT_EQ(errors, (std::vector<std::optional<StorageError>> {failure, failure}));

    ask();
    EXPECT_EQ(account->connectCount(true), 2);
    // Ending the internal connection cancels whoever still waits.
    delegate->closeInternalStorage(*delegate->accountInfo(*account));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[2], StorageError(StorageError::Code::canceled, ""));
}

}  // namespace
