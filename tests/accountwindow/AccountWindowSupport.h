// Helpers of the account-window controller tests: the shell's services recording
// every call, a small account form, and the feedback window and workspace the
// controller opens.
#pragma once

#include <QLineEdit>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "account/AccountEditView.h"
#include "account/AmazonS3Account.h"
#include "accountwindow/AccountListViewControllerAccessor.h"
#include "accountwindow/AccountWindowApplication.h"
#include "accountwindow/AccountWindowFeedbackWindow.h"
#include "accountwindow/Workspace.h"

namespace accountwindow {

// The application shell: accounts and entries the test gives, each call written down.
// Like the shell, it announces new, changed and removed accounts to the window.
class RecordingShell : public AccountWindowApplication, public AccountListViewControllerAccessor {
public:
    std::shared_ptr<Account> accountOfStorageItem(const StorageItem&) const override { return nullptr; }
    void addHistories(const std::shared_ptr<Account>&, const VellumcrateNotifies&) override {}

    std::vector<std::shared_ptr<Account>> accounts() override { return list; }
    AccountState accountState(const Account& account) override
    {
        const auto found = states.find(account.id());
        return found == states.end() ? AccountState::disconnected : found->second;
    }
    void openAccount(std::shared_ptr<Account> account, std::optional<std::string> initialPath, bool isInitialFolder,
                     std::function<void(bool)> completion) override
    {
        calls.push_back("open " + account->displayName() + " " + initialPath.value_or("-") +
                        (isInitialFolder ? " initial" : "") + (completion ? " completion" : ""));
    }
    void createAccount(std::shared_ptr<Account> account) override
    {
        calls.push_back("create " + account->id());
        list.push_back(account);
        if (announce)
            announce("inserted", int(list.size()) - 1);
    }
    void updateAccount(std::shared_ptr<Account> account) override
    {
        calls.push_back("update " + account->id());
        for (size_t row = 0; row < list.size(); ++row)
            if (list[row]->id() == account->id()) {
                list[row] = account;
                if (announce)
                    announce("updated", int(row));
            }
    }
    void removeAccount(std::shared_ptr<Account> account) override { calls.push_back("remove " + account->displayName()); }
    std::vector<std::shared_ptr<History>> histories() override { return entries; }
    void removeHistories(const std::vector<std::string>&) override { calls.push_back("removeHistories"); }
    void showPreferences() override { calls.push_back("preferences"); }
    void showAbout() override { calls.push_back("about"); }
    void openSignUpPage(ZephraAccountType type) override
    {
        calls.push_back(type == ZephraAccountType::zephra ? "signup zephra" : "signup vellumcrate");
    }
    void terminate() override { calls.push_back("terminate"); }

    void lockPopover() override { ++locks; }
    void unlockPopover() override { ++unlocks; }
    void removeAllHistories() override { calls.push_back("removeAllHistories"); }
    void reorderAccounts(std::vector<std::shared_ptr<Account>> accounts) override
    {
        std::string names;
        for (const auto& account : accounts)
            names += account->displayName();
        calls.push_back("reorder " + names);
    }

    std::vector<std::shared_ptr<Account>> list;
    std::map<std::string, AccountState> states;
    std::vector<std::shared_ptr<History>> entries;
    std::vector<std::string> calls;
    int locks = 0;
    int unlocks = 0;
    // The window's row notices, as the shell sends them.
    std::function<void(const std::string&, int)> announce;
};

// A form with one field; OK hands a new S3 account (or the edited one's copy) on.
class TestForm : public AccountEditView {
public:
    static constexpr const char* NAME = "TestAccountEditView";

    TestForm()
    {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        field->setObjectName("testField");
        layout->addWidget(field);
        layout->addStretch(1);
    }

    static void registerForm()
    {
        AccountEditView::registerForm(NAME, [] { return std::make_unique<TestForm>(); });
    }

    void updateTexts() override { ++textUpdates; }
    void becomeFirstResponder() override { field->setFocus(); }
    void ok() { commit(); }

    QLineEdit* field = nullptr;
    int textUpdates = 0;
    std::string accountID = "ID-New";

protected:
    std::shared_ptr<AccountBase> makeAccount() override { return std::make_shared<AmazonS3Account>(accountID); }
};

class TestCreator : public AccountCreator {
public:
    std::string typeName() const override { return "Test"; }
    QIcon image() const override { return {}; }
    std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const override
    {
        return AccountEditView::load<TestForm>(TestForm::NAME, accessor, nullptr);
    }
};

class TestFeedbackWindow : public QWidget, public AccountWindowFeedbackWindow {
public:
    static inline int made = 0;

    TestFeedbackWindow() { ++made; }
    void setUp(QWidget* parent, std::function<void()> closeHandler) override
    {
        this->parent = parent;
        handler = std::move(closeHandler);
    }
    void updateTexts() override { ++textUpdates; }

    QWidget* parent = nullptr;
    std::function<void()> handler;
    int textUpdates = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (handler)
            handler();
        QWidget::closeEvent(event);
    }
};

class RecordingWorkspace : public Workspace {
public:
    explicit RecordingWorkspace(bool opens) : m_opens(opens) {}
    bool openFile(const std::string& path) override
    {
        calls.push_back("open " + path);
        return m_opens;
    }
    void selectFile(const std::string& path, const std::string& folder) override
    {
        calls.push_back("select " + path + " in " + folder);
    }
    static inline std::vector<std::string> calls;

private:
    bool m_opens;
};

}  // namespace accountwindow
