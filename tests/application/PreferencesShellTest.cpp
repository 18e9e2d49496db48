// The preferences window as the shell opens it: one window for the run, placed once left
// of the account window; the language pop-up renews the shell's windows; the reset
// relaunches through the tree's launch helper and leaves a home that starts afresh.
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "application/AppDelegate.h"
#include "application/ApplicationTestSupport.h"
#include "application/InitializeInfoDownloadWindowStarter.h"
#include "application/PreferencesWindowServices.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/view/HyperlinkLabel.h"
#include "lib/view/PageOpener.h"
#include "lib/view/Window.h"
#include "preferences/PreferencesWindow.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Journal = std::vector<std::string>;

QString text(StringID id, Language language = Language::en)
{
    return QString::fromStdString(StringManager::shared().string(language, id));
}

// Writes each of its starts' arguments as one line.
void writeRecordingHelper(const fs::path& root, const fs::path& record)
{
    const fs::path helper = root / "libexec" / "quillmerelaunchhelper";
    fs::create_directories(helper.parent_path());
    std::ofstream(helper) << "#!/bin/sh\necho \"$@\" >> '" << record.string() << "'\n";
    fs::permissions(helper, fs::perms::owner_all);
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class JournalDelegate : public AppDelegate {
public:
    explicit JournalDelegate(std::shared_ptr<Journal> journal)
        : AppDelegate({}, [journal] { journal->push_back("terminate"); })
    {
    }
};

// Stands in for the initialization-information window: counts its openings, answers no.
class StandInDownloadWindow : public QWidget, public InitializeInfoDownloadWindowStarter {
public:
    static inline int started = 0;
    void start(const std::shared_ptr<InitializeInfo>&, std::function<void(bool)> completion) override
    {
        ++started;
        completion(false);
        close();
    }
};

class PreferencesShellTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        applicationIsTerminating = false;
        root = home.path() / "root";
        writeRecordingHelper(root, record);
        Installer::Places places;
        places.bundlePath = root.string();
        services = PreferencesWindowServices::make(places, [](bool) {});
        services.relaunch = [journal = journal, relaunch = services.relaunch] {
            // The reset has run by now: its cached information is gone.
            journal->push_back(fs::exists(InitializeInfo::filePath()) ? "relaunch" : "relaunch after reset");
            relaunch();
        };
        PreferencesWindow::registerWindow(services);
        PageOpener::setOpener([this](const QUrl& url) { opened.push_back(url.toString().toStdString()); });
    }

    void TearDown() override
    {
        if (delegate && delegate->isInitialized() && !applicationIsTerminating)
            delegate->applicationWillTerminate();
        if (delegate)
            delete delegate->preferencesWindow();
        Window::registerWindow(PreferencesWindow::WINDOW_NAME, nullptr);
        PageOpener::setOpener(nullptr);
        SystemInfos::setLanguage(Language::system);
        applicationIsTerminating = false;
    }

    void start()
    {
        apptest::writeInitializeInfoCache();
        delegate = std::make_shared<JournalDelegate>(journal);
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(delegate->isInitialized());
        SystemInfos::setLanguage(Language::en);
    }

    PreferencesWindow* preferences()
    {
        delegate->showPreferences();
        return dynamic_cast<PreferencesWindow*>(delegate->preferencesWindow());
    }

    apptest::PrivateRuntime runtime;
    fs::path root;
    fs::path record = home.path() / "helper-arguments";
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    PreferencesServices services;
    std::shared_ptr<JournalDelegate> delegate;
    std::vector<std::string> opened;
};

TEST_F(PreferencesShellTest, OneWindowPlacedOnceLeftOfTheAccountWindow)
{
    start();
    QWidget* accountWindow = delegate->popover()->window();
    accountWindow->move(700, 300);
    PreferencesWindow* window = preferences();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->frameGeometry().right() + 1 + int(WINDOW_MARGIN), accountWindow->frameGeometry().left());

    window->move(40, 50);
    const QPoint moved = window->pos();
    EXPECT_EQ(preferences(), window);
    EXPECT_EQ(window->pos(), moved);
}

TEST_F(PreferencesShellTest, PopUpLanguageRenewsThePreferencesAndTheAccountWindow)
{
    start();
    PreferencesWindow* window = preferences();
    ASSERT_TRUE(window);
    QComboBox* popUp = window->viewController()->languagePopUpButton;
    popUp->setFocus();
    QTest::keyClick(popUp, Qt::Key_End);
    EXPECT_EQ(standardUserDefaults().string(DEFAULTS_KEY_LANGUAGE), "ja");
    EXPECT_EQ(window->windowTitle(), text(StringID::preferencesTitle, Language::ja));
    EXPECT_EQ(popUp->itemText(0), text(StringID::preferencesLanguageSystemTitle, Language::ja));
    EXPECT_EQ(delegate->accountListViewController()->segment(0)->text(), text(StringID::accountViewAcountTitle, Language::ja));
}

TEST_F(PreferencesShellTest, LinksOpenTheInformationsPages)
{
    start();
    PreferencesWindow* window = preferences();
    ASSERT_TRUE(window);
    QTest::mouseClick(window->viewController()->openSourceHyperlinkLabel, Qt::LeftButton);
    QTest::mouseClick(window->viewController()->helpHyperlinkLabel, Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::string> {"https://example.com/en", "https://example.com/en"}));
}

TEST_F(PreferencesShellTest, InitializeResetsRelaunchesAndTerminatesAndTheNextStartBeginsAfresh)
{
    start();
    PreferencesWindow* window = preferences();
    ASSERT_TRUE(window);
    const auto confirm = [&](StringID answer) {
        QTest::mouseClick(window->viewController()->initializeButton, Qt::LeftButton);
        QMessageBox* box = nullptr;
        ASSERT_TRUE(testsupport::pumpUntil([&] {
            for (QMessageBox* shown : window->findChildren<QMessageBox*>())
                if (shown->isVisible())
                    box = shown;
            return box != nullptr;
        }));
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text(answer))
                QTest::mouseClick(button, Qt::LeftButton);
    };

    confirm(StringID::cancelButtonTitle);
    EXPECT_TRUE(journal->empty());
    EXPECT_TRUE(delegate->popover()->isEnabled());
    EXPECT_TRUE(fs::exists(InitializeInfo::filePath()));

    confirm(StringID::okButtonTitle);
    EXPECT_EQ(*journal, (Journal {"relaunch after reset", "terminate"}));
    // One start only: the cancelled question started none.
    QTRY_COMPARE(readText(record), std::string("-relaunch\n"));

    delegate->applicationWillTerminate();
    std::ifstream defaultsFile(standardUserDefaults().filePath());
    const auto stored = nlohmann::json::parse(defaultsFile, nullptr, false);
    ASSERT_TRUE(stored.is_object());
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored.items())
        keys.push_back(key);
    EXPECT_EQ(keys, std::vector<std::string> {DEFAULTS_KEY_ACCOUNTS});

    // The run ends: its window and its instance lock go.
    delete window;
    delegate.reset();
    applicationIsTerminating = false;
    Window::registerWindow("InitializeInfoDownloadWindow", [](QObject*) { return std::make_unique<StandInDownloadWindow>(); });
    StandInDownloadWindow::started = 0;
    auto next = std::make_shared<AppDelegate>(AppDelegate::Clock {}, [] {});
    next->applicationDidFinishLaunching();
    EXPECT_EQ(StandInDownloadWindow::started, 1);
    Window::registerWindow("InitializeInfoDownloadWindow", nullptr);
}

}  // namespace
