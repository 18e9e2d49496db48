// The main menu's item classes. MenuItem is a plain action whose title goes through
// setTitle; UndoMenuItem and RedoMenuItem ignore any title they are given and show
// their fixed text instead, so "Undo Typing" and the like never appear.
//
// QAction::setText is not virtual: everything that titles a menu item goes through
// setTitle, and nothing calls setText on an undo or redo item directly.
//
// Owner: the menu that holds them (QObject parent). Threads: main thread only.
#pragma once

#include <QAction>

#include "lib/StringID.h"

class MenuItem : public QAction {
    Q_OBJECT
public:
    using QAction::QAction;

    virtual void setTitle(const QString& title);
};

class UndoMenuItem : public MenuItem {
    Q_OBJECT
public:
    using MenuItem::MenuItem;

    // Shows the text of menuItemUndo, whatever `title` says.
    void setTitle(const QString& title) override;
};

class RedoMenuItem : public MenuItem {
    Q_OBJECT
public:
    using MenuItem::MenuItem;

    // Shows the text of menuItemRedo, whatever `title` says.
    void setTitle(const QString& title) override;
};

// Sets the item's text to the key's text in the interface language in force.
void setLocalizedTitle(QAction* item, StringID key);
