// The application's main menu: the application menu, Edit, Window and Help, built in
// code on one parentless menu bar. The identifiers are the objectNames of the menus
// ("quillmere-submenu" ...) and of their menu actions and items ("quillmere-menu",
// "about" ...). Titles follow the interface language: the four menu titles when the
// language changes (localizeMainMenu), a menu's items each time it opens.
//
// The shell shows the bar as the account window's menu bar where the desktop has no
// tray (and so as the desktop's global menu where one exists), and the application
// menu alone as the tray icon's context menu.
//
// Owner: the application delegate, for the whole run. The bar belongs to the window
// that took it, else to this object. The services are held weakly. Main thread only.
#pragma once

#include <QObject>
#include <QMenuBar>
#include <QPointer>
#include <memory>

class QAction;
class QMenu;
class QWidget;

// What the menu's items ask of the application.
class MainMenuServices {
public:
    virtual ~MainMenuServices() = default;
    virtual void mainMenuAboutSelected() = 0;
    virtual void mainMenuPreferencesSelected() = 0;
    virtual void mainMenuHelpSelected() = 0;
    virtual void terminate() = 0;
};

class MainMenu : public QObject {
    Q_OBJECT
public:
    explicit MainMenu(std::weak_ptr<MainMenuServices> services, QObject* parent = nullptr);
    ~MainMenu() override;

    QMenuBar* menuBar() const { return m_menuBar; }
    // "quillmere-submenu", or null once it left the bar.
    QMenu* applicationMenu() const;

    // Titles the four menus and has each of them localize its items when it opens.
    void setUpMainMenu();
    // Titles the four menus in the interface language; a missing one is left alone.
    void localizeMainMenu();
    // Titles the items of one of the four menus; any other menu, and items without a
    // title key of that menu, keep their titles.
    void localizeMenuItems(QMenu* menu);

private:
    void menuWillOpen();
    void build();
    QMenu* addMenu(const char* itemIdentifier, const char* menuIdentifier);
    QAction* addItem(QMenu* menu, const char* identifier, int shortcut = 0);
    void addSeparator(QMenu* menu, const char* identifier);
    void connectCommands();

    void hideApplication();
    void showAllWindows();

    std::weak_ptr<MainMenuServices> m_services;
    QPointer<QMenuBar> m_menuBar;
    // The windows that "hide" took away, for "showall".
    QList<QPointer<QWidget>> m_hiddenWindows;
};
