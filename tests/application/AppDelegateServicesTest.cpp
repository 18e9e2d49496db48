#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "application/AppDelegate.h"
#include "application/ApplicationTestSupport.h"
#include "application/LoginItems.h"
#include "application/ProcessType.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/UserNotificationCenter.h"
#include "lib/view/PageOpener.h"
#include "lib/view/Window.h"
#include "preferences/ApplicationAboutWindow.h"
#include "preferences/ApplicationPreferencesWindow.h"
#include "support/TestSupport.h"

namespace {

// What happened, in order, across the delegate and the stand-in windows.
std::vector<std::string> journal;

std::string accountWindowLanguage(const AppDelegate& delegate)
{
    const QString shown = delegate.accountListViewController()->segment(0)->text();
    for (const Language language : {Language::en, Language::ja})
        if (shown.toStdString() == StringManager::shared().string(language, StringID::accountViewAcountTitle))
            return name(language);
    return "?";
}

class JournalDelegate : public AppDelegate {
public:
    JournalDelegate() : AppDelegate({}, [] { journal.push_back("terminate"); }) {}

protected:
    void localizeMainMenu() override
    {
        // The menu comes first: the account window has not changed yet.
        journal.push_back("menu, account window " + accountWindowLanguage(*this));
    }
};

// Kept windows as the shell expects them: a close only hides them.
class KeptWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override
    {
        hide();
        event->ignore();
    }
};

class StandInPreferences final : public KeptWindow, public ApplicationPreferencesWindow {
public:
    // Sized by its layout, as it first shows.
    StandInPreferences()
    {
        auto* content = new QWidget;
        content->setFixedSize(300, 200);
        (new QVBoxLayout(this))->addWidget(content);
    }
    void setApplication(PreferencesApplication* application) override { this->application = application; }
    void updateTexts() override { journal.push_back("preferences"); }
    PreferencesApplication* application = nullptr;
};

class StandInAbout final : public KeptWindow, public ApplicationAboutWindow {
public:
    void updateTexts() override { journal.push_back("about"); }
};

class AppDelegateServicesTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        journal.clear();
        applicationIsTerminating = false;
        Window::registerWindow("PreferencesWindow", [](QObject*) { return std::make_unique<StandInPreferences>(); });
        Window::registerWindow("AboutWindow", [](QObject*) { return std::make_unique<StandInAbout>(); });
        PageOpener::setOpener([this](const QUrl& url) { opened.push_back(url.toString(QUrl::FullyEncoded).toStdString()); });
    }
    void TearDown() override
    {
        if (delegate && delegate->isInitialized())
            delegate->applicationWillTerminate();
        Window::registerWindow("PreferencesWindow", nullptr);
        Window::registerWindow("AboutWindow", nullptr);
        PageOpener::setOpener(nullptr);
        SystemInfos::setLanguage(Language::system);
        applicationIsTerminating = false;
    }

    void start()
    {
        delegate = std::make_shared<JournalDelegate>();
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(delegate->isInitialized());
        SystemInfos::setLanguage(Language::en);
    }

    apptest::PrivateRuntime runtime;
    std::shared_ptr<JournalDelegate> delegate;
    std::vector<std::string> opened;
};

// Distinct pages per kind and language.
void writeInformation()
{
    const auto page = [](const std::string& kind) {
        return InitializeInfo::Language {"https://example.com/" + kind + "/ja", "https://example.com/" + kind + "/en"};
    };
    InitializeInfo::InitializeInfoFile file;
    file.license = page("license");
    file.help = page("help");
    file.opensource = page("opensource");
    file.entry = {page("vellumcrate"), page("zephra")};
    file.download = page("download");
    file.lastVersion = "1.0.0";
    InitializeInfo::writeFile(file);
}

TEST_F(AppDelegateServicesTest, PagesOpenTheAddressOfTheInterfaceLanguageOnlyOnceInformationIsHeld)
{
    const auto openAll = [](AppDelegate& shell) {
        shell.openHelpPage();
        shell.mainMenuHelpSelected();
        shell.openOpenSourcePage();
        shell.openSignUpPage(ZephraAccountType::vellumcrate);
        shell.openSignUpPage(ZephraAccountType::zephra);
    };

    // Not yet read: nothing opens.
    writeInformation();
    JournalDelegate unread;
    openAll(unread);
    EXPECT_TRUE(opened.empty());

    start();
    for (const Language language : {Language::en, Language::ja}) {
        SCOPED_TRACE(name(language));
        SystemInfos::setLanguage(language);
        opened.clear();
        openAll(*delegate);
        const std::string suffix = std::string("/") + name(language);
        EXPECT_EQ(opened, (std::vector<std::string> {
                              "https://example.com/help" + suffix, "https://example.com/help" + suffix,
                              "https://example.com/opensource" + suffix, "https://example.com/vellumcrate" + suffix,
                              "https://example.com/zephra" + suffix}));
    }
}

TEST_F(AppDelegateServicesTest, LanguageIsStoredAndEveryWindowFollowsInOrder)
{
    apptest::writeInitializeInfoCache();
    start();
    delegate->showPreferences();
    journal.clear();

    // The about window was never made: it is left out.
    delegate->setLanguage(Language::ja);
    EXPECT_EQ(standardUserDefaults().string(DEFAULTS_KEY_LANGUAGE), "ja");
    EXPECT_EQ(SystemInfos::effectiveLanguage(), Language::ja);
    EXPECT_EQ(journal, (std::vector<std::string> {"menu, account window en", "preferences"}));
    EXPECT_EQ(accountWindowLanguage(*delegate), "ja");

    delegate->showAbout();
    journal.clear();
    delegate->setLanguage(Language::en);
    EXPECT_EQ(standardUserDefaults().string(DEFAULTS_KEY_LANGUAGE), "en");
    EXPECT_EQ(journal, (std::vector<std::string> {"menu, account window ja", "preferences", "about"}));
    EXPECT_EQ(accountWindowLanguage(*delegate), "en");

    // "system" follows the system language.
    SystemInfos::loadLanguageSetting({"ja-JP", "en-US"});
    delegate->setLanguage(Language::system);
    EXPECT_EQ(standardUserDefaults().string(DEFAULTS_KEY_LANGUAGE), "system");
    EXPECT_EQ(SystemInfos::effectiveLanguage(), Language::ja);
    EXPECT_EQ(accountWindowLanguage(*delegate), "ja");
}

TEST_F(AppDelegateServicesTest, PreferencesAndAboutAreMadeOnceAndKeptForTheRun)
{
    apptest::writeInitializeInfoCache();
    start();
    QWidget* accountWindow = delegate->popover()->window();
    accountWindow->move(700, 300);

    delegate->showPreferences();
    QWidget* preferences = delegate->preferencesWindow();
    ASSERT_NE(preferences, nullptr);
    EXPECT_TRUE(preferences->isVisible());
    EXPECT_EQ(dynamic_cast<StandInPreferences*>(preferences)->application, delegate.get());
    // Left of the account window with the margin between the frames, centred on it.
    const QRect account = accountWindow->frameGeometry();
    const QRect placed = preferences->frameGeometry();
    EXPECT_EQ(placed.right() + 1 + static_cast<int>(WINDOW_MARGIN), account.left());
    EXPECT_LE(std::abs(placed.center().y() - account.center().y()), 1);

    // The user moves it and closes it; the next request shows the same one unmoved.
    preferences->move(50, 60);
    const QPoint moved = preferences->pos();
    preferences->close();
    EXPECT_FALSE(preferences->isVisible());
    delegate->showPreferences();
    EXPECT_EQ(delegate->preferencesWindow(), preferences);
    EXPECT_TRUE(preferences->isVisible());
    EXPECT_EQ(preferences->pos(), moved);

    delegate->mainMenuAboutSelected();
    QWidget* about = delegate->aboutWindow();
    ASSERT_NE(about, nullptr);
    about->close();
    delegate->showAbout();
    EXPECT_EQ(delegate->aboutWindow(), about);
    EXPECT_TRUE(about->isVisible());

    // Termination hides the preferences, and the about window stays for the platform.
    delegate->applicationWillTerminate();
    EXPECT_FALSE(preferences->isVisible());
}

TEST_F(AppDelegateServicesTest, PreferencesBeforeTheAccountWindowExistsAreCentredOnTheScreen)
{
    delegate = std::make_shared<JournalDelegate>();
    delegate->mainMenuPreferencesSelected();
    QWidget* preferences = delegate->preferencesWindow();
    ASSERT_NE(preferences, nullptr);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((preferences->frameGeometry().center() - available.center()).manhattanLength(), 2);
}

TEST_F(AppDelegateServicesTest, AnUnregisteredOrForeignWindowShowsNothing)
{
    Window::registerWindow("PreferencesWindow", nullptr);
    Window::registerWindow("AboutWindow", [](QObject*) { return std::make_unique<QWidget>(); });
    delegate = std::make_shared<JournalDelegate>();
    delegate->showPreferences();
    delegate->showAbout();
    EXPECT_EQ(delegate->preferencesWindow(), nullptr);
    EXPECT_EQ(delegate->aboutWindow(), nullptr);
}

TEST_F(AppDelegateServicesTest, ResetLeavesNoSettingsInformationOrHistoryAndADisabledStatusItem)
{
    apptest::writeInitializeInfoCache();
    standardUserDefaults().set(DEFAULTS_KEY_LANGUAGE, std::string("ja"));
    standardUserDefaults().set("loglevel", std::string("debug"));
    standardUserDefaults().set(DEFAULTS_KEY_SHOWDOCKICON, true);
    start();
    ASSERT_TRUE(processTypeShowsDockIcon());
    ASSERT_TRUE(LoginItems().setEnabled(true));
    ASSERT_TRUE(std::filesystem::exists(LoginItems::autostartEntryPath()));
    delegate->showPreferences();
    ASSERT_TRUE(std::filesystem::exists(InitializeInfo::filePath()));

    delegate->resetSettings();
    EXPECT_FALSE(std::filesystem::exists(LoginItems::autostartEntryPath()));
    EXPECT_FALSE(processTypeShowsDockIcon());
    EXPECT_TRUE(applicationIsTerminating);
    EXPECT_FALSE(delegate->preferencesWindow()->isVisible());
    EXPECT_FALSE(delegate->popover()->isShown());
    EXPECT_FALSE(delegate->popover()->isEnabled());
    EXPECT_FALSE(std::filesystem::exists(apptest::historyFile()));

    // The preferences' caller terminates next: the second finalize writes no history.
    delegate->terminate();
    delegate->applicationWillTerminate();
    EXPECT_EQ(journal.back(), "terminate");
    EXPECT_FALSE(std::filesystem::exists(InitializeInfo::filePath()));
    EXPECT_FALSE(std::filesystem::exists(apptest::historyFile()));
    EXPECT_FALSE(standardUserDefaults().string(DEFAULTS_KEY_LANGUAGE).has_value());
    EXPECT_FALSE(standardUserDefaults().string("loglevel").has_value());
    EXPECT_FALSE(standardUserDefaults().string("nextversioncheck").has_value());
}

}  // namespace
