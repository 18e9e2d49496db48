#include <gtest/gtest.h>

#include "application/ShellTestSupport.h"
#include "storagewindow/FileInformationWindow.h"

namespace {

using namespace shelltest;

class WindowsShellTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
    }

    std::shared_ptr<FakeAccount> addAccount(const std::string& name)
    {
        auto account = std::make_shared<FakeAccount>(name);
        delegate->addAccount(account);
        return account;
    }

    static std::vector<std::string> titleBarAccounts(const StorageWindow& window)
    {
        std::vector<std::string> names;
        for (const auto& account : window.accounts())
            names.push_back(account->displayName());
        return names;
    }
};

TEST_F(WindowsShellTest, AnAccountDisconnectsWhenItsLastWindowClosesAndLeavesTheOtherTitleBars)
{
    const auto alpha = addAccount("alpha");
    const auto beta = addAccount("beta");
    const auto alphaRoot = connectAccount(alpha);
    delegate->openAccount(alpha, std::nullopt, false, {});
    connectAccount(beta);
    const auto alphaWindows = windowsOf(*alpha);
    const auto betaWindow = windowsOf(*beta).at(0);
    ASSERT_EQ(alphaWindows.size(), 2u);
    for (StorageWindow* window : delegate->storageWindows())
        EXPECT_EQ(titleBarAccounts(*window), (std::vector<std::string> {"alpha", "beta"}));

    alphaWindows[0]->close();
    EXPECT_EQ(delegate->accountState(*alpha), AccountState::connected);
    EXPECT_TRUE(alpha->closed.empty());
    EXPECT_EQ(titleBarAccounts(*betaWindow), (std::vector<std::string> {"alpha", "beta"}));
    EXPECT_EQ(delegate->storageWindows().size(), 2u);

    alphaWindows[1]->close();
    EXPECT_EQ(delegate->accountState(*alpha), AccountState::disconnected);
    EXPECT_EQ(delegate->rootStorageItem(alpha), nullptr);
    EXPECT_EQ(alpha->closed, std::vector<std::shared_ptr<StorageItem>> {alphaRoot});
    EXPECT_EQ(titleBarAccounts(*betaWindow), std::vector<std::string> {"beta"});
    EXPECT_EQ(delegate->connectedAccounts(), (std::vector<std::shared_ptr<Account>> {beta}));

    // Connected again by the next opening.
    delegate->openAccount(alpha, std::nullopt, false, {});
    EXPECT_EQ(alpha->connectCount(false), 2);
}

TEST_F(WindowsShellTest, AnAccountLeftWithoutWindowsByASwitchGoesWhenAnyWindowCloses)
{
    const auto alpha = addAccount("alpha");
    const auto beta = addAccount("beta");
    const auto alphaRoot = connectAccount(alpha);
    connectAccount(beta);
    StorageWindow* switched = windowsOf(*alpha).at(0);
    StorageWindow* betaWindow = windowsOf(*beta).at(0);

    // The title bar's switch goes to the controller alone.
    switched->viewController()->openAccount(beta, std::nullopt, false);
    ASSERT_EQ(windowsOf(*beta).size(), 2u);
    EXPECT_EQ(delegate->accountState(*alpha), AccountState::connected);

    betaWindow->close();
    EXPECT_EQ(delegate->accountState(*alpha), AccountState::disconnected);
    EXPECT_EQ(alpha->closed, std::vector<std::shared_ptr<StorageItem>> {alphaRoot});
    EXPECT_EQ(delegate->accountState(*beta), AccountState::connected);
    EXPECT_TRUE(beta->closed.empty());
    EXPECT_EQ(titleBarAccounts(*switched), std::vector<std::string> {"beta"});
}

TEST_F(WindowsShellTest, StorageAndInformationWindowsShareOneCascade)
{
    const auto alpha = addAccount("alpha");
    const auto root = connectAccount(alpha);
    delegate->openAccount(alpha, std::nullopt, false, {});
    delegate->openAccount(alpha, std::nullopt, false, {});
    delegate->showFileInformation(root, alpha);
    delegate->showFileInformation(root, alpha);

    std::vector<QWidget*> windows;
    for (StorageWindow* window : delegate->storageWindows())
        windows.push_back(window);
    for (FileInformationWindow* window : delegate->fileInformationWindows())
        windows.push_back(window);
    ASSERT_EQ(windows.size(), 5u);
    const QPoint first = windows[0]->pos();
    for (std::size_t index = 1; index < windows.size(); ++index)
        EXPECT_EQ(windows[index]->pos(), first + QPoint(22, 22) * int(index)) << index;

    // Two information windows of one item: closing one keeps the other.
    auto informationWindows = delegate->fileInformationWindows();
    informationWindows[0]->close();
    EXPECT_EQ(delegate->fileInformationWindows(), std::vector<FileInformationWindow*> {informationWindows[1]});
    EXPECT_EQ(delegate->accountState(*alpha), AccountState::connected);

    // Closing windows does not take the cascade back.
    delegate->storageWindows()[2]->close();
    delegate->openAccount(alpha, std::nullopt, false, {});
    EXPECT_EQ(delegate->storageWindows().back()->pos(), first + QPoint(22, 22) * 5);
}

TEST_F(WindowsShellTest, TheCascadeStartsAgainAtTheScreensCornerPastItsEdge)
{
    const auto alpha = addAccount("alpha");
    connectAccount(alpha);
    const QRect available = delegate->storageWindows()[0]->screen()->availableGeometry();
    const QSize size = delegate->storageWindows()[0]->frameGeometry().size();
    const int steps = std::min(available.width() - size.width(), available.height() - size.height()) / 22 + 2;
    bool wrapped = false;
    for (int step = 0; step < steps && !wrapped; ++step) {
        delegate->openAccount(alpha, std::nullopt, false, {});
        StorageWindow* window = delegate->storageWindows().back();
        EXPECT_LE(window->pos().x() + window->frameGeometry().width(), available.x() + available.width());
        EXPECT_LE(window->pos().y() + window->frameGeometry().height(), available.y() + available.height());
        wrapped = window->pos() == available.topLeft();
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(WindowsShellTest, FinalizeClosesEveryWindowAndDisconnectsTheAccounts)
{
    const auto alpha = addAccount("alpha");
    const auto root = connectAccount(alpha);
    delegate->showFileInformation(root, alpha);
    QPointer<QWidget> storageWindow = delegate->storageWindows()[0];
    QPointer<QWidget> informationWindow = delegate->fileInformationWindows()[0];

    delegate->finalize();
    EXPECT_TRUE(delegate->storageWindows().empty());
    EXPECT_TRUE(delegate->fileInformationWindows().empty());
    EXPECT_EQ(alpha->closed, std::vector<std::shared_ptr<StorageItem>> {root});
    EXPECT_TRUE(storageWindow.isNull() || !storageWindow->isVisible());
    EXPECT_TRUE(informationWindow.isNull() || !informationWindow->isVisible());
}

}  // namespace
