// The preferences window over a recording shell: the controls read the stored settings
// when made, follow the interface language, hand each choice to the shell's services and
// survive a close.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "lib/BundleVersion.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/view/HyperlinkLabel.h"
#include "lib/view/Window.h"
#include "preferences/PreferencesApplication.h"
#include "preferences/PreferencesWindow.h"
#include "support/Sheets.h"
#include "support/TestSupport.h"
#include "vellumcrate/InitializeInfo.h"

namespace {

using Calls = std::vector<std::string>;

// The shell's services, each call written down. Like the shell, a language change
// stores the choice and renews the window's texts.
class RecordingApplication : public PreferencesApplication {
public:
    // Only terminate, setLanguage, openHelpPage, openOpenSourcePage and resetSettings record
    // calls; the other overrides return empty values.
    std::shared_ptr<Account> accountOfStorageItem(const StorageItem&) const override { return nullptr; }
    void addHistories(const std::shared_ptr<Account>&, const VellumcrateNotifies&) override {}
    std::vector<std::shared_ptr<Account>> accounts() override { return {}; }
    AccountState accountState(const Account&) override { return AccountState::disconnected; }
    void openAccount(std::shared_ptr<Account>, std::optional<std::string>, bool, std::function<void(bool)>) override {}
    void createAccount(std::shared_ptr<Account>) override {}
    void updateAccount(std::shared_ptr<Account>) override {}
    void removeAccount(std::shared_ptr<Account>) override {}
    std::vector<std::shared_ptr<History>> histories() override { return {}; }
    void removeHistories(const std::vector<std::string>&) override {}
    void showPreferences() override {}
    void showAbout() override {}
    void openSignUpPage(ZephraAccountType) override {}
    void terminate() override { calls->push_back("terminate"); }

    // setLanguage records the choice, stores its name under the language key, switches the
    // language and renews the window's texts. The QPointer is null once the window is deleted, so
    // a late call skips the texts.
    void setLanguage(Language language) override
    {
        calls->push_back(std::string("language ") + name(language));
        standardUserDefaults().set(DEFAULTS_KEY_LANGUAGE, std::string(name(language)));
        SystemInfos::setLanguage(language);
        if (window)
            window->updateTexts();
    }
    void openHelpPage() override { calls->push_back("help"); }
    void openOpenSourcePage() override { calls->push_back("opensource"); }
    std::shared_ptr<InitializeInfo> initializeInfo() override { return info; }
    void resetSettings() override { calls->push_back("reset"); }

    // Held by shared_ptr so the lambdas from recordingServices append to the same list the tests
    // read.
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    std::shared_ptr<InitializeInfo> info = std::make_shared<InitializeInfo>();
    QPointer<PreferencesWindow> window;
};

// The sheet maker returns this in the link test; it keeps the info it was given so the test can
// compare it with the application's.
class TestSheet : public ViewControllerBase {
public:
    explicit TestSheet(std::shared_ptr<InitializeInfo> info) : info(std::move(info)) {}
    std::shared_ptr<InitializeInfo> info;
};

QString text(StringID id, Language language = Language::en)
{
    return QString::fromStdString(StringManager::shared().string(language, id));
}

QString versionText(Language language)
{
    // Substitutes the bundle's short version for @VERSION in the version title.
    return QString::fromStdString(StringManager::shared().string(language, StringID::preferencesVersionTitle,
                                                                 {{"@VERSION", BundleVersion::shortVersion()}}));
}

using testsupport::sheets;

QAbstractButton* buttonTitled(QMessageBox* box, StringID id)
{
    // Finds a message-box button by its English title, or returns nullptr if none matches.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text(id))
            return button;
    return nullptr;
}

class PreferencesWindowTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        SystemInfos::setLanguage(Language::en);
        // The text comparisons below mean nothing over missing string tables.
        ASSERT_NE(text(StringID::preferencesTitle, Language::en), text(StringID::preferencesTitle, Language::ja));
    }

    void TearDown() override
    {
        // Deleting the window and clearing the sheet maker and language keeps one test's state out
        // of the next.
        delete window.data();
        PreferencesWindowViewController::setCheckUpdateSheetMaker(nullptr);
        SystemInfos::setLanguage(Language::system);
    }

    // Made as the shell makes it: through the registry, given the application, shown.
    void open()
    {
        // Registration hands the recording services to the window that the registry makes.
        PreferencesWindow::registerWindow(services);
        // dynamic_cast yields null if the registry made some other controller, which the assert
        // catches.
        window = dynamic_cast<PreferencesWindow*>(Window::loadWindowController(PreferencesWindow::WINDOW_NAME));
        ASSERT_TRUE(window);
        // Set before setApplication, so a language change from the window can renew its texts
        // through the application.
        application.window = window;
        window->setApplication(&application);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        controller = window->viewController();
    }

    // Every text the window shows, in `language`.
    void expectTexts(Language language)
    {
        EXPECT_EQ(window->windowTitle(), text(StringID::preferencesTitle, language));
        const std::vector<std::pair<QString, StringID>> shown = {
            {controller->openAtLoginButton->text(), StringID::preferencesOpenAtLoginTitle},
            {controller->showDockIconButton->text(), StringID::preferencesShowDockIconTitle},
            {controller->languageLabel->text(), StringID::preferencesLanguageTitle},
            {controller->languagePopUpButton->itemText(0), StringID::preferencesLanguageSystemTitle},
            {controller->languagePopUpButton->itemText(1), StringID::preferencesLanguageEnglishTitle},
            {controller->languagePopUpButton->itemText(2), StringID::preferencesLanguageJapaneseTitle},
            {controller->aboutLabel->text(), StringID::preferencesAboutTitle},
            {controller->openSourceFrontLabel->text(), StringID::preferencesOpenSourceFrontTitle},
            {controller->openSourceHyperlinkLabel->text(), StringID::preferencesOpenSourceTitle},
            {controller->openSourceBackLabel->text(), StringID::preferencesOpenSourceBackTitle},
            {controller->updateFrontLabel->text(), StringID::preferencesUpdateFrontTitle},
            {controller->updateHyperlinkLabel->text(), StringID::preferencesUpdateTitle},
            {controller->updateBackLabel->text(), StringID::preferencesUpdateBackTitle},
            {controller->helpHyperlinkLabel->text(), StringID::preferencesHelpTitle},
            {controller->initializeButton->text(), StringID::preferencesInitializeButtonTitle},
        };
        for (const auto& [actual, id] : shown)
            EXPECT_EQ(actual, text(id, language)) << StringManager::shared().string(Language::en, id);
        EXPECT_EQ(controller->versionLabel->text(), versionText(language));
    }

    PreferencesServices recordingServices()
    {
        // The lambdas capture a copy of the shared_ptr, so they keep working after the window or
        // services are copied.
        auto calls = application.calls;
        PreferencesServices recording;
        recording.switchDockIcon = [calls](bool show) { calls->push_back(show ? "dock on" : "dock off"); };
        recording.relaunch = [calls] { calls->push_back("relaunch"); };
        return recording;
    }

    RecordingApplication application;
    // Members initialise in declaration order, so application and its calls list exist before
    // recordingServices runs here.
    PreferencesServices services = recordingServices();
    QPointer<PreferencesWindow> window;
    PreferencesWindowViewController* controller = nullptr;
};

TEST_F(PreferencesWindowTest, ControlsStartFromTheStoredSettings)
{
    struct Case {
        const char* name;
        std::optional<std::string> language;
        bool stored;
        // Expected popup index: 0 for nothing stored, "system" or an unknown name such as "fr", 1
        // for "en" and 2 for "ja".
        int item;
    };
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, false, 0},
        {"English", "en", false, 1},
        {"Japanese", "ja", false, 2},
        {"system", "system", false, 0},
        {"unknown language keeps the first item", "fr", false, 0},
        {"both boxes stored on", std::nullopt, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& defaults = standardUserDefaults();
        // Clears settings left by the previous case before storing this case's values.
        defaults.removeDomain();
        if (c.language)
            defaults.set(DEFAULTS_KEY_LANGUAGE, *c.language);
        if (c.stored) {
            defaults.set(DEFAULTS_KEY_LOGINITEMENABLED, true);
            defaults.set(DEFAULTS_KEY_SHOWDOCKICON, true);
        }
        open();
        EXPECT_EQ(controller->openAtLoginButton->isChecked(), c.stored);
        EXPECT_EQ(controller->showDockIconButton->isChecked(), c.stored);
        ASSERT_EQ(controller->languagePopUpButton->count(), 3);
        EXPECT_EQ(controller->languagePopUpButton->currentIndex(), c.item);
        expectTexts(Language::en);
        // Reading the settings is no choice of the user's.
        EXPECT_TRUE(application.calls->empty());
        // Each case opens a fresh window that reads the settings again.
        delete window.data();
    }
}

TEST_F(PreferencesWindowTest, EveryControlCarriesItsName)
{
    open();
    for (const char* name : {"openAtLoginButton", "showDockIconButton", "languageLabel", "languagePopUpButton",
                             "aboutLabel", "versionLabel", "openSourceFrontLabel", "openSourceHyperlinkLabel",
                             "openSourceBackLabel", "updateFrontLabel", "updateHyperlinkLabel", "updateBackLabel",
                             "helpHyperlinkLabel", "initializeButton"})
        EXPECT_EQ(window->findChildren<QWidget*>(QString::fromLatin1(name)).size(), 1) << name;
}

TEST_F(PreferencesWindowTest, ChoosingALanguageStoresItAndRetitlesAtOnce)
{
    open();
    controller->languagePopUpButton->setFocus();
    // End selects the last item (Japanese), and Home later the first (system); each change reaches
    // setLanguage at once.
    QTest::keyClick(controller->languagePopUpButton, Qt::Key_End);
    EXPECT_EQ(*application.calls, Calls {"language ja"});
    EXPECT_EQ(standardUserDefaults().string(DEFAULTS_KEY_LANGUAGE), "ja");
    expectTexts(Language::ja);
    // After the switch to Japanese, the version label still carries the bundle's short version.
    EXPECT_TRUE(controller->versionLabel->text().contains(QString::fromStdString(BundleVersion::shortVersion())));

    QTest::keyClick(controller->languagePopUpButton, Qt::Key_Home);
    EXPECT_EQ(application.calls->back(), "language system");
    EXPECT_EQ(standardUserDefaults().string(DEFAULTS_KEY_LANGUAGE), "system");
}

TEST_F(PreferencesWindowTest, StartAtLoginBoxFollowsWhatWasStored)
{
    // A login item that takes only what `accepts` allows, as the shell's stores the outcome.
    bool accepts = true;
    // Like a login item that may refuse: the call is always recorded, but the setting is only
    // stored while accepts is true.
    const auto change = [&](bool enabled) {
        application.calls->push_back(enabled ? "append" : "remove");
        if (accepts)
            standardUserDefaults().set(DEFAULTS_KEY_LOGINITEMENABLED, enabled);
    };
    services.appendLoginItem = [&] { change(true); };
    services.removeLoginItem = [&] { change(false); };
    open();
    QCheckBox* box = controller->openAtLoginButton;

    // The box shows the stored setting after each click, not merely the clicked state.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(standardUserDefaults().boolean(DEFAULTS_KEY_LOGINITEMENABLED));

    accepts = false;
    QTest::mouseClick(box, Qt::LeftButton);
    // With the change refused, the box falls back to the stored false even though append was
    // called.
    EXPECT_FALSE(box->isChecked());
    // The key holds an explicit false written by the earlier remove; it is not missing.
    EXPECT_EQ(standardUserDefaults().object(DEFAULTS_KEY_LOGINITEMENABLED), platform::DefaultsValue(false));
    EXPECT_EQ(*application.calls, (Calls {"append", "remove", "append"}));
}

TEST_F(PreferencesWindowTest, DockIconBoxRunsTheSwitch)
{
    open();
    QTest::mouseClick(controller->showDockIconButton, Qt::LeftButton);
    QTest::mouseClick(controller->showDockIconButton, Qt::LeftButton);
    // Each click runs the dock switch with the new state, on then off.
    EXPECT_EQ(*application.calls, (Calls {"dock on", "dock off"}));
}

TEST_F(PreferencesWindowTest, LinksOpenThePagesAndTheVersionCheckSheet)
{
    QPointer<TestSheet> sheet;
    // The maker replaces the real version-check sheet; the QPointer lets the test see when the
    // sheet is deleted.
    PreferencesWindowViewController::setCheckUpdateSheetMaker([&](std::shared_ptr<InitializeInfo> info) {
        sheet = new TestSheet(std::move(info));
        return sheet.data();
    });
    open();
    QTest::mouseClick(controller->openSourceHyperlinkLabel, Qt::LeftButton);
    QTest::mouseClick(controller->helpHyperlinkLabel, Qt::LeftButton);
    EXPECT_EQ(*application.calls, (Calls {"opensource", "help"}));

    QTest::mouseClick(controller->updateHyperlinkLabel, Qt::LeftButton);
    ASSERT_TRUE(sheet);
    // The sheet gets the application's info, is parented to the window and is window-modal.
    EXPECT_EQ(sheet->info, application.info);
    EXPECT_EQ(sheet->parentWidget(), window.data());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    QTRY_VERIFY(sheet->isVisible());
    sheet->close();
    // Closing the sheet deletes it, which nulls the QPointer.
    QTRY_VERIFY(!sheet);
}

TEST_F(PreferencesWindowTest, InitializeAsksFirstThenResetsRelaunchesAndTerminates)
{
    open();
    // Initialize first shows a confirmation sheet; Cancel dismisses it without running anything.
    QTest::mouseClick(controller->initializeButton, Qt::LeftButton);
    QTRY_COMPARE(sheets(window).size(), size_t(1));
    QMessageBox* box = sheets(window)[0];
    EXPECT_EQ(box->informativeText(), text(StringID::confirmInitialize));
    QTest::mouseClick(buttonTitled(box, StringID::cancelButtonTitle), Qt::LeftButton);
    QTRY_VERIFY(sheets(window).empty());

    QTest::mouseClick(controller->initializeButton, Qt::LeftButton);
    QTRY_COMPARE(sheets(window).size(), size_t(1));
    // Only the OK answer acts, so nothing was run for the cancel.
    EXPECT_TRUE(application.calls->empty());
    QTest::mouseClick(buttonTitled(sheets(window)[0], StringID::okButtonTitle), Qt::LeftButton);
    // OK runs reset, then relaunch, then terminate, in that order.
    QTRY_COMPARE(*application.calls, (Calls {"reset", "relaunch", "terminate"}));
}

TEST_F(PreferencesWindowTest, ClosingOnlyHidesAndKeepsTheControls)
{
    open();
    QTest::mouseClick(controller->showDockIconButton, Qt::LeftButton);
    // Ctrl+W hides the window. After an explicit close and a flush of deferred deletes, the window
    // still exists.
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!window->isVisible());
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window);

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // After being shown again, the dock box keeps the state set before the close.
    EXPECT_TRUE(window->viewController()->showDockIconButton->isChecked());
}

}  // namespace
