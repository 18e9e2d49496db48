// The row of controls at the top of a storage window: back, forward, the view-type
// control (segment 0 icon view, segment 1 list view), the sort and action pop-ups, the
// refresh button, the account pop-up and a search field. It keeps no state: its
// controls forward to the delegate (the window's controller), which also sets their
// states (updateTitlebar), and both menus are refilled from the delegate each time they
// open.
//
// Owned by its window (a tool bar of the window); its controls are children named after
// them. Main thread only.
#pragma once

#include <QToolBar>
#include <memory>
#include <vector>

#include "storagewindow/StorageWindowTitlebarAccessoryViewControllerDelegate.h"

class Account;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;
class SegmentedControl;

class StorageWindowTitlebarAccessoryViewController : public QToolBar {
    Q_OBJECT
public:
    explicit StorageWindowTitlebarAccessoryViewController(QWidget* parent = nullptr);

    // The delegate lives as long as this title bar (see the delegate's header).
    void setDelegate(StorageWindowTitlebarAccessoryViewControllerDelegate* delegate) { m_delegate = delegate; }
    StorageWindowTitlebarAccessoryViewControllerDelegate* delegate() const { return m_delegate; }

    // Refills the account pop-up, one item per account with its 16 x 16 icon, and selects
    // the first with the current account's id. Tells the delegate nothing.
    void setAccounts(const std::vector<std::shared_ptr<Account>>& accounts, const std::shared_ptr<Account>& current);

    // Run as their menus open. The sort menu's items named "name", "date", "type", "size"
    // and "none" get their titles, are enabled and ticked for the delegate's order; other
    // items stay as they are. The action menu keeps its first item (the button's face,
    // never listed) and takes the delegate's commands in place of the earlier ones.
    void updateSortMenu();
    void updateActionMenu();

    QToolButton* backButton;
    QToolButton* forwardButton;
    SegmentedControl* viewTypeSegmentedControl;
    QToolButton* sortOrderButton;  // its menu() holds the sort items
    QToolButton* actionButton;     // its menu() holds the commands
    QToolButton* refreshButton;
    QComboBox* accountButton;
    QLineEdit* searchField;        // shown only; nothing reads it

protected:
    void changeEvent(QEvent* event) override;

private:
    // The drawn icons, in the palette's colours.
    void updateGlyphs();
    void backButtonClicked();
    void forwardButtonClicked();
    void viewTypeSegmentedControlClicked();
    void refreshButtonClicked();
    void sortMenuItemSelected(QAction* item);
    // Only the user's choice (activated) counts; -1 is ignored.
    void accountButtonMenuSelected(int index);
    void menuWillOpen(QMenu* menu);

    StorageWindowTitlebarAccessoryViewControllerDelegate* m_delegate = nullptr;
    QAction* m_searchIcon = nullptr;  // set last of the controls
};
