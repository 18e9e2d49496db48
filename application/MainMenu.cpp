#include "application/MainMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "application/MenuItem.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"

namespace {

struct MenuRow {
    const char* item;
    const char* menu;
    StringID title;
};

constexpr std::array<MenuRow, 4> MENUS {{
    {"quillmere-menu", "quillmere-submenu", StringID::menuQuillmere},
    {"edit-menu", "edit-submenu", StringID::menuEdit},
    {"window-menu", "window-submenu", StringID::menuWindow},
    {"help-menu", "help-submenu", StringID::menuHelp},
}};

struct ItemRow {
    const char* menu;
    const char* item;
    StringID title;
};

constexpr std::array<ItemRow, 17> ITEMS {{
    {"quillmere-submenu", "about", StringID::accountViewMenuAboutQuillmere},
    {"quillmere-submenu", "preferences", StringID::accountViewMenuPreferences},
    {"quillmere-submenu", "hide", StringID::menuItemHide},
    {"quillmere-submenu", "hideothers", StringID::menuItemHideOthers},
    {"quillmere-submenu", "showall", StringID::menuItemShowAll},
    {"quillmere-submenu", "quit", StringID::accountViewMenuQuitQuillmere},
    {"edit-submenu", "undo", StringID::menuItemUndo},
    {"edit-submenu", "redo", StringID::menuItemRedo},
    {"edit-submenu", "cut", StringID::menuItemCut},
    {"edit-submenu", "copy", StringID::menuItemCopy},
    {"edit-submenu", "paste", StringID::menuItemPaste},
    {"edit-submenu", "delete", StringID::menuItemDelete},
    {"edit-submenu", "selectall", StringID::menuItemSelectAll},
    {"window-submenu", "minimize", StringID::menuItemMinimize},
    {"window-submenu", "zoom", StringID::menuItemZoom},
    {"window-submenu", "bringalltofront", StringID::menuItemBringAllToFront},
    {"help-submenu", "help", StringID::menuItemHelp},
}};

QString text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

// The application's own windows that are on screen (open menus and tool tips aside).
QList<QWidget*> visibleWindows()
{
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop)
            windows.append(widget);
    }
    return windows;
}

// The edit commands go to the widget with the focus, as its own slot where it has one.
void sendToFocus(const char* slot)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->metaObject()->indexOfSlot(QByteArray(slot) + "()") >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

// Text fields have no delete slot; the Delete key does the same to a selection.
void sendDeleteKey()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(focus, &release);
}

}  // namespace

MainMenu::MainMenu(std::weak_ptr<MainMenuServices> services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_menuBar(new QMenuBar(nullptr))
{
    build();
    connectCommands();
}

MainMenu::~MainMenu()
{
    // A window that took the bar deletes it with itself.
    if (m_menuBar && !m_menuBar->parent())
        delete m_menuBar;
}

QMenu* MainMenu::applicationMenu() const
{
    return m_menuBar ? m_menuBar->findChild<QMenu*>(QStringLiteral("quillmere-submenu")) : nullptr;
}

QMenu* MainMenu::addMenu(const char* itemIdentifier, const char* menuIdentifier)
{
    auto* menu = new QMenu(m_menuBar);
    menu->setObjectName(QLatin1String(menuIdentifier));
    menu->menuAction()->setObjectName(QLatin1String(itemIdentifier));
    m_menuBar->addMenu(menu);
    return menu;
}

QAction* MainMenu::addItem(QMenu* menu, const char* identifier, int shortcut)
{
    const QLatin1String name(identifier);
    MenuItem* item = nullptr;
    if (name == QLatin1String("undo"))
        item = new UndoMenuItem(menu);
    else if (name == QLatin1String("redo"))
        item = new RedoMenuItem(menu);
    else
        item = new MenuItem(menu);
    item->setObjectName(name);
    if (shortcut)
        item->setShortcuts(static_cast<QKeySequence::StandardKey>(shortcut));
    menu->addAction(item);
    return item;
}

void MainMenu::addSeparator(QMenu* menu, const char* identifier)
{
    menu->addSeparator()->setObjectName(QLatin1String(identifier));
}

void MainMenu::build()
{
    QMenu* application = addMenu("quillmere-menu", "quillmere-submenu");
    addItem(application, "about");
    addSeparator(application, "separator00");
    addItem(application, "preferences", QKeySequence::Preferences)->setMenuRole(QAction::PreferencesRole);
    addSeparator(application, "separator01");
    addItem(application, "hide");
    addItem(application, "hideothers");
    addItem(application, "showall");
    addSeparator(application, "separator02");
    addItem(application, "quit", QKeySequence::Quit)->setMenuRole(QAction::QuitRole);

    QMenu* edit = addMenu("edit-menu", "edit-submenu");
    addItem(edit, "undo", QKeySequence::Undo);
    addItem(edit, "redo", QKeySequence::Redo);
    addSeparator(edit, "separator10");
    addItem(edit, "cut", QKeySequence::Cut);
    addItem(edit, "copy", QKeySequence::Copy);
    addItem(edit, "paste", QKeySequence::Paste);
    // No shortcut: the Delete key belongs to the lists that remove rows with it.
    addItem(edit, "delete");
    addItem(edit, "selectall", QKeySequence::SelectAll);

    QMenu* window = addMenu("window-menu", "window-submenu");
    addItem(window, "minimize");
    addItem(window, "zoom");
    addSeparator(window, "separator20");
    addItem(window, "bringalltofront");

    QMenu* help = addMenu("help-menu", "help-submenu");
    addItem(help, "help", QKeySequence::HelpContents);

    // Titled from the start, as a resource would be; the language follows later.
    localizeMainMenu();
    for (const MenuRow& row : MENUS)
        localizeMenuItems(m_menuBar->findChild<QMenu*>(QLatin1String(row.menu)));
}

void MainMenu::connectCommands()
{
    const auto service = [this](void (MainMenuServices::*call)()) {
        return [this, call] {
            if (const auto services = m_services.lock())
                (services.get()->*call)();
        };
    };
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"about", service(&MainMenuServices::mainMenuAboutSelected)},
        {"preferences", service(&MainMenuServices::mainMenuPreferencesSelected)},
        {"help", service(&MainMenuServices::mainMenuHelpSelected)},
        {"quit", service(&MainMenuServices::terminate)},
        {"hide", [this] { hideApplication(); }},
        {"showall", [this] { showAllWindows(); }},
        {"undo", [] { sendToFocus("undo"); }},
        {"redo", [] { sendToFocus("redo"); }},
        {"cut", [] { sendToFocus("cut"); }},
        {"copy", [] { sendToFocus("copy"); }},
        {"paste", [] { sendToFocus("paste"); }},
        {"delete", [] { sendDeleteKey(); }},
        {"selectall", [] { sendToFocus("selectAll"); }},
        {"minimize",
         [] {
             if (QWidget* window = QApplication::activeWindow())
                 window->showMinimized();
         }},
        {"zoom",
         [] {
             if (QWidget* window = QApplication::activeWindow())
                 window->isMaximized() ? window->showNormal() : window->showMaximized();
         }},
        {"bringalltofront",
         [] {
             for (QWidget* window : visibleWindows())
                 window->raise();
         }},
    };
    // "hideothers": the desktop has no other applications to hide for us.
    for (const auto& [identifier, command] : commands) {
        if (QAction* item = m_menuBar->findChild<QAction*>(QLatin1String(identifier)))
            connect(item, &QAction::triggered, this, command);
    }
}

void MainMenu::hideApplication()
{
    for (QWidget* window : visibleWindows()) {
        m_hiddenWindows.append(window);
        window->hide();
    }
}

void MainMenu::showAllWindows()
{
    const auto windows = std::exchange(m_hiddenWindows, {});
    for (const QPointer<QWidget>& window : windows) {
        if (window)
            window->show();
    }
}

void MainMenu::setUpMainMenu()
{
    localizeMainMenu();
    if (!m_menuBar)
        return;
    for (QAction* item : m_menuBar->actions()) {
        const bool known = std::any_of(MENUS.begin(), MENUS.end(),
                                       [&](const MenuRow& row) { return item->objectName() == QLatin1String(row.item); });
        if (known && item->menu())
            connect(item->menu(), &QMenu::aboutToShow, this, &MainMenu::menuWillOpen, Qt::UniqueConnection);
    }
}

void MainMenu::localizeMainMenu()
{
    if (!m_menuBar)
        return;
    // A later item with the same identifier wins.
    std::array<QAction*, MENUS.size()> found {};
    for (QAction* item : m_menuBar->actions()) {
        for (std::size_t index = 0; index < MENUS.size(); ++index) {
            if (item->objectName() == QLatin1String(MENUS[index].item))
                found[index] = item;
        }
    }
    for (std::size_t index = 0; index < MENUS.size(); ++index) {
        if (found[index] && found[index]->menu())
            found[index]->menu()->setTitle(text(MENUS[index].title));
    }
}

void MainMenu::menuWillOpen()
{
    if (auto* menu = qobject_cast<QMenu*>(sender()))
        localizeMenuItems(menu);
}

void MainMenu::localizeMenuItems(QMenu* menu)
{
    if (!menu)
        return;
    const QString identifier = menu->objectName();
    for (QAction* item : menu->actions()) {
        for (const ItemRow& row : ITEMS) {
            if (identifier != QLatin1String(row.menu) || item->objectName() != QLatin1String(row.item))
                continue;
            if (auto* menuItem = qobject_cast<MenuItem*>(item))
                menuItem->setTitle(text(row.title));
            else
                item->setText(text(row.title));
        }
    }
}
