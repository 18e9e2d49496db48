// The row of controls at the top of a storage window: back, forward, the view-type
// control (segment 0 icon view, segment 1 list view) and the account pop-up. It keeps
// no state: its controls forward to the delegate (the window's controller), which also
// sets their states (updateTitlebar).
//
// Owned by its window (a tool bar of the window); its controls are children named after
// them. Main thread only.
#pragma once

#include <QToolBar>
#include <memory>
#include <vector>

#include "storagewindow/StorageWindowTitlebarAccessoryViewControllerDelegate.h"

class Account;
class QComboBox;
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

    QToolButton* backButton;
    QToolButton* forwardButton;
    SegmentedControl* viewTypeSegmentedControl;
    QComboBox* accountButton;

private:
    void backButtonClicked();
    void forwardButtonClicked();
    void viewTypeSegmentedControlClicked();
    // Only the user's choice (activated) counts; -1 is ignored.
    void accountButtonMenuSelected(int index);

    StorageWindowTitlebarAccessoryViewControllerDelegate* m_delegate = nullptr;
};
