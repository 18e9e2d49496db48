#include <gtest/gtest.h>

#include "application/ShellTestSupport.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "storage/LocalFileStorageItem.h"
#include "storage/StorageRequestQueue.h"
#include "storagewindow/StorageWindowState.h"
#include "support/LogCapture.h"
#include "support/StorageTestSupport.h"

namespace {

using namespace shelltest;
using platform::DefaultsValue;

class AccountRecordsShellTest : public ShellTest {};

TEST_F(AccountRecordsShellTest, MixedSavedArrayGivesThreeRecordsAndOneHiddenAccountWhichSavesLast)
{
    standardUserDefaults().set(DEFAULTS_KEY_ACCOUNTS,
        DefaultsValue::Array {
            record({{"accountid", "V1"}, {"accounttype", "vellumcrate"}, {"accountname", "vera"}}),
            record({{"accountid", "Z1"}, {"accounttype", "zephra"}, {"accountname", "zed"}}),
            DefaultsValue(std::int64_t(42)),
            record({{"accountid", "A1"}, {"accounttype", "amazons3"}, {"accesskeyid", "AKIA1"}}),
            record({{"accountid", "U1"}, {"accounttype", "dropbox"}}),
            record({{"accountid", "C1"}, {"accounttype", "amazons3compatible"}, {"accesskeyid", "compat"},
                    {"endpoint", "http://127.0.0.1:1"}}),
        });

    standardUserDefaults().set(DEFAULTS_KEY_WINDOWSTATE,
                               DefaultsValue::Dictionary {{"Z1", DefaultsValue("frame:1 2 3 4,type:icon,sort:size")}});

    testsupport::LogCapture log;
    AppDelegate::Date clock = now;
    ShellDelegate delegate(&clock);
    delegate.loadAccounts();

    std::vector<std::string> ids, expectedLines;
    for (const auto& info : delegate.accountInfos()) {
        ids.push_back(info->account->id());
        expectedLines.push_back("application:load account " + info->account->id() + ":" + info->account->typeName() +
                                "/" + info->account->displayName());
        EXPECT_EQ(info->state, AccountState::disconnected);
        EXPECT_EQ(info->internalStorageState, AccountState::disconnected);
    }
    EXPECT_EQ(ids, (std::vector<std::string> {"Z1", "A1", "C1"}));
    ASSERT_EQ(delegate.hiddenAccounts().size(), 1u);
    EXPECT_EQ(delegate.hiddenAccounts()[0]->id(), "V1");
    // The hidden account is neither listed nor found.
    EXPECT_EQ(delegate.accounts().size(), 3u);
    EXPECT_EQ(delegate.accountInfo(std::string("V1")), nullptr);
    EXPECT_EQ(delegate.accountState(*delegate.hiddenAccounts()[0]), AccountState::disconnected);

    std::vector<std::string> loadLines;
    for (const auto& line : log.lines())
        if (line.text.starts_with("application:load account")) {
            loadLines.push_back(line.text);
            EXPECT_EQ(line.level, 'n');
        }
    EXPECT_EQ(loadLines, expectedLines);
    EXPECT_EQ(loadLines[0], "application:load account Z1:" + delegate.accountInfos()[0]->account->typeName() + "/zed");

    // A loaded record has its saved look; one without an entry the default.
    EXPECT_EQ(delegate.accountInfos()[0]->windowState->type, StorageViewType::icon);
    EXPECT_EQ(delegate.accountInfos()[0]->windowState->sort, StorageViewSortOrder::size);
    EXPECT_EQ(delegate.accountInfos()[1]->windowState->type, StorageViewType::list);

    delegate.saveAccounts();
    EXPECT_EQ(storedIDs(), (std::vector<std::string> {"Z1", "A1", "C1", "V1"}));
    const auto states = standardUserDefaults().dictionary(DEFAULTS_KEY_WINDOWSTATE).value_or(DefaultsValue::Dictionary());
    std::vector<std::string> stateIDs;
    for (const auto& [id, value] : states)
        stateIDs.push_back(id);
    EXPECT_EQ(stateIDs, (std::vector<std::string> {"A1", "C1", "Z1"}));
    ASSERT_NE(states.at("A1").text(), nullptr);
    EXPECT_EQ(*states.at("A1").text(), "frame:0 0 0 0,type:list,sort:none");
    ASSERT_NE(states.at("Z1").text(), nullptr);
    EXPECT_EQ(*states.at("Z1").text(), "frame:1 2 3 4,type:icon,sort:size");
}

TEST_F(AccountRecordsShellTest, ANewAccountsRecordKeepsTheDefaultLookDespiteASavedEntry)
{
    standardUserDefaults().set(DEFAULTS_KEY_WINDOWSTATE,
                               DefaultsValue::Dictionary {{"NEW", DefaultsValue("type:icon,sort:date")}});
    const AccountInfo info(std::make_shared<FakeAccount>("new", "NEW"));
    EXPECT_EQ(info.windowState->type, StorageViewType::list);
    EXPECT_EQ(info.windowState->sort, StorageViewSortOrder::none);
    EXPECT_EQ(info.state, AccountState::disconnected);
    EXPECT_EQ(info.storageRequestQueue->parallelCount(), AccountInfo::PARALLEL_REQUESTS);
}

TEST_F(AccountRecordsShellTest, NoSavedAccountsGiveNoRecordsAndSaveAnEmptyArray)
{
    for (const auto& stored : {std::optional<DefaultsValue>(), std::optional<DefaultsValue>(DefaultsValue("text")),
                               std::optional<DefaultsValue>(DefaultsValue::Array())}) {
        testsupport::TempHome home;
        if (stored)
            standardUserDefaults().set(DEFAULTS_KEY_ACCOUNTS, *stored);
        AppDelegate::Date clock = now;
        ShellDelegate delegate(&clock);
        delegate.loadAccounts();
        EXPECT_TRUE(delegate.accountInfos().empty());
        EXPECT_TRUE(delegate.hiddenAccounts().empty());
        delegate.saveAccounts();
        EXPECT_EQ(standardUserDefaults().array(DEFAULTS_KEY_ACCOUNTS), DefaultsValue::Array());
    }
}

TEST_F(AccountRecordsShellTest, LookupsTakeTheFirstRecordOfAnIdAndAnswerEachRecordsOwnObjects)
{
    start();
    const auto first = std::make_shared<FakeAccount>("first", "SAME");
    const auto second = std::make_shared<FakeAccount>("second", "SAME");
    const auto other = std::make_shared<FakeAccount>("other");
    const auto firstInfo = delegate->addAccount(first);
    const auto secondInfo = delegate->addAccount(second);
    const auto otherInfo = delegate->addAccount(other);
    const auto root = connectAccount(first);

    for (const auto& asked : {first, second}) {
        SCOPED_TRACE(asked->displayName());
        EXPECT_EQ(delegate->accountInfo(*asked), firstInfo);
        EXPECT_EQ(delegate->accountState(*asked), AccountState::connected);
        EXPECT_EQ(delegate->rootStorageItem(asked), root);
        EXPECT_EQ(delegate->storageRequestQueue(asked), firstInfo->storageRequestQueue);
        EXPECT_EQ(delegate->windowState(asked), firstInfo->windowState);
    }
    // Each record has a queue and a look of its own.
    EXPECT_NE(otherInfo->storageRequestQueue, firstInfo->storageRequestQueue);
    EXPECT_NE(otherInfo->windowState, firstInfo->windowState);
    EXPECT_EQ(delegate->accountState(*other), AccountState::disconnected);
    EXPECT_EQ(delegate->accountState(FakeAccount("no record")), AccountState::disconnected);
    // Opening the second opens another window of the first record's connection.
    delegate->openAccount(second, std::nullopt, false, {});
    EXPECT_EQ(windowsOf(*first).size(), 2u);
    EXPECT_EQ(first->connects.size() + second->connects.size(), 1u);
    EXPECT_EQ(delegate->connectedAccounts(), (std::vector<std::shared_ptr<Account>> {first}));
}

TEST_F(AccountRecordsShellTest, AnItemBelongsToTheAccountWhoseConnectedRootItLiesUnder)
{
    start();
    const auto alpha = std::make_shared<FakeAccount>("alpha");
    const auto beta = std::make_shared<FakeAccount>("beta");
    delegate->addAccount(alpha);
    delegate->addAccount(beta);
    const auto alphaRoot = makeRoot("alpha", {"/bucket/one/two"});
    storages.back()->putFile("/bucket/one/two/file.txt", StorageBytes {'x'});
    delegate->openAccount(alpha, std::nullopt, false, {});
    alpha->answer(alphaRoot);
    connectAccount(beta);

    auto item = alphaRoot;
    for (const char* name : {"bucket", "one", "two", "file.txt"}) {
        ASSERT_EQ(testsupport::runRequest(item->enumChildrenRequest()).error, std::nullopt);
        std::shared_ptr<StorageItem> next;
        for (const auto& child : item->children().value_or(StorageItem::Children()))
            if (child->name() == name)
                next = child;
        ASSERT_NE(next, nullptr) << name;
        item = next;
    }
    EXPECT_EQ(delegate->accountOfStorageItem(*item), alpha);
    EXPECT_EQ(delegate->accountOfStorageItem(*alphaRoot), alpha);
    // An equal but other tree, and a local file, belong to none.
    EXPECT_EQ(delegate->accountOfStorageItem(*makeRoot("alpha")), nullptr);
    const auto localRoot = std::make_shared<LocalFileStorageItem>();
    const auto localFile = std::make_shared<LocalFileStorageItem>(localRoot, false, "file.txt", 1, std::nullopt);
    EXPECT_EQ(delegate->accountOfStorageItem(*localFile), nullptr);

    // Disconnected, its items belong to no account.
    windowsOf(*alpha)[0]->close();
    EXPECT_EQ(delegate->accountState(*alpha), AccountState::disconnected);
    EXPECT_EQ(delegate->accountOfStorageItem(*item), nullptr);
}

}  // namespace
