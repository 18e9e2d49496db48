// The preferences window over the shell's own desktop services: the start-at-login box
// writes and removes the real autostart entry and falls back when it cannot, the
// taskbar box stores its setting before switching.
#include <QCheckBox>
#include <QPointer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "application/LoginItems.h"
#include "application/PreferencesWindowServices.h"
#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/view/Window.h"
#include "preferences/PreferencesWindow.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class PreferencesWindowServicesTest : public testsupport::TempHomeTest {
protected:
    void TearDown() override { delete window.data(); }

    void open(PreferencesServices services)
    {
        PreferencesWindow::registerWindow(std::move(services));
        window = dynamic_cast<PreferencesWindow*>(Window::loadWindowController(PreferencesWindow::WINDOW_NAME));
        ASSERT_TRUE(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    QCheckBox* loginBox() const { return window->viewController()->openAtLoginButton; }

    QPointer<PreferencesWindow> window;
};

TEST_F(PreferencesWindowServicesTest, StartAtLoginWritesAndRemovesTheAutostartEntry)
{
    open(PreferencesWindowServices::make());
    const fs::path entry = LoginItems::autostartEntryPath();
    ASSERT_TRUE(entry.string().starts_with(home.configHome().string()));

    QTest::mouseClick(loginBox(), Qt::LeftButton);
    EXPECT_TRUE(loginBox()->isChecked());
    EXPECT_TRUE(fs::is_regular_file(entry));
    EXPECT_TRUE(standardUserDefaults().boolean(DEFAULTS_KEY_LOGINITEMENABLED));

    QTest::mouseClick(loginBox(), Qt::LeftButton);
    EXPECT_FALSE(loginBox()->isChecked());
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(standardUserDefaults().boolean(DEFAULTS_KEY_LOGINITEMENABLED));
}

TEST_F(PreferencesWindowServicesTest, RefusedLoginItemLeavesTheBoxAndTheSettingAsTheyWere)
{
    // "autostart" a plain file: no entry can go inside it.
    fs::create_directories(home.configHome());
    std::ofstream(home.configHome() / "autostart") << "not a folder";
    testsupport::LogCapture log;
    open(PreferencesWindowServices::make());

    QTest::mouseClick(loginBox(), Qt::LeftButton);
    EXPECT_FALSE(loginBox()->isChecked());
    EXPECT_FALSE(standardUserDefaults().object(DEFAULTS_KEY_LOGINITEMENABLED).has_value());
    std::vector<testsupport::LogLine> lines;
    for (const auto& line : log.lines())
        if (line.text.starts_with("loginitems:"))
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 'e');
    EXPECT_EQ(lines[0].text, "loginitems:append login items failed");
}

TEST_F(PreferencesWindowServicesTest, TaskbarBoxStoresTheSettingBeforeSwitching)
{
    std::vector<std::pair<bool, bool>> applied;  // (asked, stored at that moment)
    open(PreferencesWindowServices::make(Installer::defaultPlaces(), [&](bool show) {
        applied.emplace_back(show, standardUserDefaults().boolean(DEFAULTS_KEY_SHOWDOCKICON));
    }));
    QCheckBox* box = window->viewController()->showDockIconButton;
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(applied, (std::vector<std::pair<bool, bool>> {{true, true}, {false, false}}));
    EXPECT_EQ(standardUserDefaults().object(DEFAULTS_KEY_SHOWDOCKICON), platform::DefaultsValue(false));
}

}  // namespace
