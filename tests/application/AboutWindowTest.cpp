// The about window: name, version with build, and the bundle's copyright line.

#include <QLabel>
#include <QPointer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "application/AboutWindow.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/Window.h"
#include "platform/Bundle.h"
#include "support/TestSupport.h"

namespace {

QString text(StringID id, Language language, const StringManager::Replacements& replacements = {})
{
    return QString::fromStdString(StringManager::shared().string(language, id, replacements));
}

class AboutWindowTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        SystemInfos::setLanguage(Language::en);
        // The tables are read once, before the bundle moves to the test's folder.
        text(StringID::version, Language::en);
    }
    void TearDown() override
    {
        platform::Bundle::setResourcePath(testsupport::resourceDir());
        SystemInfos::setLanguage(Language::system);
    }

    void writeInfo(const std::string& json)
    {
        platform::Bundle::setResourcePath(home.path());
        std::ofstream(home.path() / "Info.json") << json;
    }
};

TEST_F(AboutWindowTest, ShowsNameVersionAndCopyrightAndFollowsTheLanguage)
{
    struct Case {
        const char* name;
        std::string info;
        QString copyright;
    };
    const Case cases[] = {
        {"with copyright",
         R"({"CFBundleShortVersionString": "1.2.3", "CFBundleVersion": "45", "NSHumanReadableCopyright": "© 2026 Q"})",
         QStringLiteral("© 2026 Q")},
        {"without copyright", R"({"CFBundleShortVersionString": "1.2.3", "CFBundleVersion": "45"})", QString()},
        {"copyright not a text",
         R"({"CFBundleShortVersionString": "1.2.3", "CFBundleVersion": "45", "NSHumanReadableCopyright": 7})",
         QString()},
    };
    const StringManager::Replacements numbers {{"@VERSION", "1.2.3"}, {"@BUILD", "45"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemInfos::setLanguage(Language::en);
        writeInfo(c.info);
        AboutWindow window;
        EXPECT_EQ(window.applicationNameLabel->text(), text(StringID::applicationName, Language::en));
        EXPECT_EQ(window.versionLabel->text(), text(StringID::version, Language::en, numbers));
        EXPECT_TRUE(window.versionLabel->text().contains(QStringLiteral("1.2.3")));
        EXPECT_TRUE(window.versionLabel->text().contains(QStringLiteral("45")));
        EXPECT_EQ(window.copyrightLabel->text(), c.copyright);

        SystemInfos::setLanguage(Language::ja);
        window.updateTexts();
        ASSERT_NE(text(StringID::version, Language::ja, numbers), text(StringID::version, Language::en, numbers));
        EXPECT_EQ(window.applicationNameLabel->text(), text(StringID::applicationName, Language::ja));
        EXPECT_EQ(window.versionLabel->text(), text(StringID::version, Language::ja, numbers));
        EXPECT_EQ(window.copyrightLabel->text(), c.copyright);
    }
}

TEST_F(AboutWindowTest, ClosingOnlyHidesTheWindow)
{
    AboutWindow::registerWindow();
    QPointer<AboutWindow> window = Window::loadWindow<AboutWindow>(AboutWindow::WINDOW_NAME, nullptr);
    ASSERT_NE(window, nullptr);
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    // A window that would delete itself is gone once this later window has been.
    QPointer<QWidget> marker = new QWidget;
    marker->setAttribute(Qt::WA_DeleteOnClose);
    marker->show();
    marker->close();
    QTRY_VERIFY(marker.isNull());
    ASSERT_FALSE(window.isNull());
    window->show();
    EXPECT_TRUE(window->isVisible());
    delete window.data();
}

}  // namespace
