// The main menu: titles in the interface language, the fixed undo and redo texts, and
// the commands of its items.

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>
#include <set>

#include "application/MainMenu.h"
#include "application/MenuItem.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "support/TestSupport.h"

QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

QString text(StringID id, Language language)
{
    return QString::fromStdString(StringManager::shared().string(language, id));
}

// Records into a list that may outlive it.
class RecordingServices : public MainMenuServices {
public:
    void mainMenuAboutSelected() override { calls->push_back("about"); }
    void mainMenuPreferencesSelected() override { calls->push_back("preferences"); }
    void mainMenuHelpSelected() override { calls->push_back("help"); }
    void terminate() override { calls->push_back("terminate"); }
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
};

class MainMenuTest : public testsupport::TempHomeTest {
protected:
    void SetUp() override
    {
        SystemInfos::setLanguage(Language::en);
        mainMenu = std::make_unique<MainMenu>(services);
    }
    void TearDown() override
    {
        mainMenu.reset();
        SystemInfos::setLanguage(Language::system);
    }

    QMenu* menu(const char* identifier) const { return bar()->findChild<QMenu*>(QLatin1String(identifier)); }
    QAction* item(const char* identifier) const { return bar()->findChild<QAction*>(QLatin1String(identifier)); }
    QMenuBar* bar() const { return mainMenu->menuBar(); }
    QStringList titles() const
    {
        QStringList list;
        for (QAction* action : bar()->actions())
            list << action->text();
        return list;
    }
    // Opens the menu as the user would, which is when its items are titled.
    static void open(QMenu* menu)
    {
        menu->popup(QPoint(0, 0));
        menu->hide();
    }

    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();
    std::unique_ptr<MainMenu> mainMenu;
};

TEST_F(MainMenuTest, MenuTitlesFollowTheLanguageAtOnceAndItemsWhenTheirMenuOpens)
{
    mainMenu->setUpMainMenu();
    const auto en = Language::en, ja = Language::ja;
    EXPECT_EQ(titles(), QStringList({text(StringID::menuQuillmere, en), text(StringID::menuEdit, en),
                                     text(StringID::menuWindow, en), text(StringID::menuHelp, en)}));

    SystemInfos::setLanguage(Language::ja);
    mainMenu->localizeMainMenu();
    EXPECT_EQ(titles(), QStringList({text(StringID::menuQuillmere, ja), text(StringID::menuEdit, ja),
                                     text(StringID::menuWindow, ja), text(StringID::menuHelp, ja)}));
    ASSERT_NE(text(StringID::menuItemCopy, en), text(StringID::menuItemCopy, ja));

    struct Row {
        const char* menu;
        const char* item;
        StringID title;
    };
    const Row rows[] = {
        {"quillmere-submenu", "about", StringID::accountViewMenuAboutQuillmere},
        {"quillmere-submenu", "preferences", StringID::accountViewMenuPreferences},
        {"quillmere-submenu", "showall", StringID::menuItemShowAll},
        {"quillmere-submenu", "quit", StringID::accountViewMenuQuitQuillmere},
        {"edit-submenu", "undo", StringID::menuItemUndo},
        {"edit-submenu", "copy", StringID::menuItemCopy},
        {"edit-submenu", "selectall", StringID::menuItemSelectAll},
        {"window-submenu", "bringalltofront", StringID::menuItemBringAllToFront},
        {"help-submenu", "help", StringID::menuItemHelp},
    };
    for (const Row& row : rows)
        EXPECT_EQ(item(row.item)->text(), text(row.title, en)) << row.item;
    // Each menu's items change when that menu opens, and only then.
    std::set<std::string> opened;
    for (const char* identifier : {"edit-submenu", "quillmere-submenu", "help-submenu", "window-submenu"}) {
        open(menu(identifier));
        opened.insert(identifier);
        for (const Row& row : rows)
            EXPECT_EQ(item(row.item)->text(), text(row.title, opened.count(row.menu) ? ja : en)) << row.item;
    }
}

TEST_F(MainMenuTest, UnknownItemsAndMissingMenusAreLeftAlone)
{
    // A stranger in the Edit menu, one without a name, a menu of another identifier,
    // and the Window menu taken off the bar.
    QMenu* edit = menu("edit-submenu");
    QAction* stranger = edit->addAction(QStringLiteral("Mine"));
    stranger->setObjectName(QStringLiteral("mine"));
    QAction* nameless = edit->addAction(QStringLiteral("No name"));
    QMenu* other = bar()->addMenu(QStringLiteral("Other"));
    other->setObjectName(QStringLiteral("other-submenu"));
    other->menuAction()->setObjectName(QStringLiteral("other-menu"));
    QAction* otherAbout = other->addAction(QStringLiteral("About here"));
    otherAbout->setObjectName(QStringLiteral("about"));
    QMenu* window = menu("window-submenu");
    bar()->removeAction(window->menuAction());

    mainMenu->setUpMainMenu();
    SystemInfos::setLanguage(Language::ja);
    mainMenu->localizeMainMenu();
    for (QMenu* each : {edit, other, window})
        open(each);

    EXPECT_EQ(edit->title(), text(StringID::menuEdit, Language::ja));
    EXPECT_EQ(item("cut")->text(), text(StringID::menuItemCut, Language::ja));
    EXPECT_EQ(stranger->text(), QStringLiteral("Mine"));
    EXPECT_EQ(nameless->text(), QStringLiteral("No name"));
    EXPECT_EQ(other->title(), QStringLiteral("Other"));
    EXPECT_EQ(otherAbout->text(), QStringLiteral("About here"));
    EXPECT_EQ(window->title(), text(StringID::menuWindow, Language::en));
    EXPECT_EQ(item("minimize")->text(), text(StringID::menuItemMinimize, Language::en));

    // Taken by the bar again later, it gets its title with the next language change.
    bar()->addMenu(window);
    mainMenu->localizeMainMenu();
    EXPECT_EQ(window->title(), text(StringID::menuWindow, Language::ja));
}

TEST_F(MainMenuTest, UndoAndRedoKeepTheirFixedTexts)
{
    mainMenu->setUpMainMenu();
    for (Language language : {Language::en, Language::ja}) {
        SystemInfos::setLanguage(language);
        for (const auto& [identifier, key] : {std::pair {"undo", StringID::menuItemUndo}, {"redo", StringID::menuItemRedo}}) {
            SCOPED_TRACE(identifier);
            auto* menuItem = qobject_cast<MenuItem*>(item(identifier));
            ASSERT_NE(menuItem, nullptr);
            menuItem->setTitle(QStringLiteral("Undo Typing"));
            EXPECT_EQ(menuItem->text(), text(key, language));
        }
        open(menu("edit-submenu"));
        EXPECT_EQ(item("undo")->text(), text(StringID::menuItemUndo, language));
    }
    // A plain item takes the title it is given.
    auto* cut = qobject_cast<MenuItem*>(item("cut"));
    ASSERT_NE(cut, nullptr);
    cut->setTitle(QStringLiteral("Cut Rows"));
    EXPECT_EQ(cut->text(), QStringLiteral("Cut Rows"));
}

TEST_F(MainMenuTest, ItemsReachTheServicesWhileTheyLive)
{
    for (const char* identifier : {"about", "preferences", "help", "quit"})
        item(identifier)->trigger();
    const std::vector<std::string> expected{"about", "preferences", "help", "terminate"};
    EXPECT_EQ(*services->calls, expected);

    // The menu holds the services weakly: once they go, the items reach nothing.
    const auto calls = services->calls;
    services.reset();
    item("about")->trigger();
    item("quit")->trigger();
    EXPECT_EQ(*calls, expected);
}

TEST_F(MainMenuTest, EditItemsActOnTheFocusedField)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    field->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() == field);
    QTest::keyClicks(field, "hello");

    struct Step {
        const char* item;
        const char* expected;
    };
    const Step steps[] = {
        {"selectall", "hello"}, {"cut", ""}, {"paste", "hello"}, {"paste", "hellohello"}, {"undo", "hello"},
        {"redo", "hellohello"}, {"selectall", "hellohello"}, {"delete", ""}, {"undo", "hellohello"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.item);
        item(step.item)->trigger();
        EXPECT_EQ(field->text(), QString::fromLatin1(step.expected));
    }
    item("selectall")->trigger();
    item("copy")->trigger();
    field->clear();
    item("paste")->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("hellohello"));
}

TEST_F(MainMenuTest, HideTakesTheWindowsAwayAndShowAllBringsThemBack)
{
    QWidget first, second, closed;
    first.show();
    second.show();
    item("hide")->trigger();
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(second.isVisible());
    item("hideothers")->trigger();
    EXPECT_FALSE(first.isVisible());

    item("showall")->trigger();
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(second.isVisible());
    EXPECT_FALSE(closed.isVisible());
    // Shown once: a second "showall" does not bring back what the user closed since.
    second.close();
    item("showall")->trigger();
    EXPECT_FALSE(second.isVisible());
}

}  // namespace
