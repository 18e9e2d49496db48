// The shell's main menu: set up at start on the normal road only, in the start's
// language, and shown as the account window's menu bar where there is no tray.

#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "application/AboutWindow.h"
#include "application/AppDelegate.h"
#include "application/ApplicationTestSupport.h"
#include "application/ShellTestSupport.h"
#include "lib/BundleIdentifier.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/UserNotificationCenter.h"
#include "lib/view/PageOpener.h"
#include "support/TestSupport.h"

namespace {

QStringList expectedTitles(Language language)
{
    QStringList titles;
    for (StringID id : {StringID::menuQuillmere, StringID::menuEdit, StringID::menuWindow, StringID::menuHelp})
        titles << QString::fromStdString(StringManager::shared().string(language, id));
    return titles;
}

QStringList titles(const MainMenu& menu)
{
    QStringList list;
    for (QAction* item : menu.menuBar()->actions())
        list << item->text();
    return list;
}

class AppDelegateMainMenuTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override { applicationIsTerminating = false; }
    void TearDown() override
    {
        for (const auto& delegate : delegates)
            delegate->applicationWillTerminate();
        delegates.clear();
        applicationIsTerminating = false;
        SystemInfos::setLanguage(Language::system);
    }

    std::shared_ptr<AppDelegate> start()
    {
        auto delegate = std::make_shared<AppDelegate>(AppDelegate::Clock(), [this] { ++terminations; });
        delegates.push_back(delegate);
        delegate->applicationDidFinishLaunching();
        return delegate;
    }

    apptest::PrivateRuntime runtime;
    std::vector<std::shared_ptr<AppDelegate>> delegates;
    int terminations = 0;
    AppDelegate::Date now = std::chrono::system_clock::now();
};

TEST_F(AppDelegateMainMenuTest, StartSetsTheMenuUpInItsLanguageOnTheAccountWindow)
{
    apptest::writeInitializeInfoCache();
    standardUserDefaults().set("language", "ja");
    const auto delegate = start();
    ASSERT_NE(delegate->mainMenu(), nullptr);
    EXPECT_EQ(titles(*delegate->mainMenu()), expectedTitles(Language::ja));

    // No tray here: the bar is the account window's.
    QMenuBar* bar = delegate->mainMenu()->menuBar();
    ASSERT_NE(delegate->popover(), nullptr);
    EXPECT_EQ(delegate->popover()->window()->layout()->menuBar(), bar);
    QTRY_VERIFY(bar->isVisible());

    delegate->mainMenu()->menuBar()->findChild<QAction*>(QStringLiteral("quit"))->trigger();
    EXPECT_EQ(terminations, 1);
}

TEST_F(AppDelegateMainMenuTest, AStartThatHandsOverToTheRunningInstanceMakesNoMenu)
{
    apptest::writeInitializeInfoCache();
    const auto first = start();
    ASSERT_NE(first->mainMenu(), nullptr);
    const auto second = start();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(second->mainMenu(), nullptr);
}

TEST_F(AppDelegateMainMenuTest, WithATrayTheIconOffersTheApplicationMenuAndItsItemsReachTheServices)
{
    apptest::writeInitializeInfoCache();
    standardUserDefaults().set("language", "en");
    AboutWindow::registerWindow();
    std::vector<std::string> opened;
    PageOpener::setOpener([&](const QUrl& url) { opened.push_back(url.toString().toStdString()); });
    const auto delegate = std::make_shared<shelltest::ShellDelegate>(&now);
    delegates.push_back(delegate);
    delegate->applicationDidFinishLaunching();
    ASSERT_NE(delegate->statusItem, nullptr);
    MainMenu* menu = delegate->mainMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(delegate->statusItem->contextMenu, menu->applicationMenu());
    EXPECT_EQ(menu->menuBar()->parent(), nullptr);

    const auto item = [&](const char* identifier) { return menu->menuBar()->findChild<QAction*>(QLatin1String(identifier)); };
    item("about")->trigger();
    ASSERT_NE(delegate->aboutWindow(), nullptr);
    EXPECT_TRUE(delegate->aboutWindow()->isVisible());
    item("help")->trigger();
    EXPECT_EQ(opened, (std::vector<std::string> {"https://example.com/en"}));
    PageOpener::setOpener(nullptr);

    // The language: the titles at once, an open menu's items when it next opens.
    delegate->setLanguage(Language::ja);
    EXPECT_EQ(titles(*menu), expectedTitles(Language::ja));
    const QString aboutJa = QString::fromStdString(StringManager::shared().string(Language::ja, StringID::accountViewMenuAboutQuillmere));
    EXPECT_NE(item("about")->text(), aboutJa);
    emit menu->applicationMenu()->aboutToShow();
    EXPECT_EQ(item("about")->text(), aboutJa);
    delete delegate->aboutWindow();
}

}  // namespace
