// The account window, shown in the tray icon's popup window (Popover): a bar with the
// accounts/history switch (or a title), add, cancel, remove-all and an action menu
// above a content area that shows one of the account list, the history list, the
// new-account list and an account form at a time, by its mode. Views not shown lie
// beside the content area, left or right of it, and move in when their mode comes.
//
// Ownership: the application shell makes the one controller and keeps it; the lists
// and the form are children of its content area. The shell's services (accessor and
// application) are held weakly; without them the calls to them do nothing. Main
// thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "account/AccountEditView.h"
#include "account/AccountEditViewAccessor.h"
#include "accountwindow/AccountListView.h"
#include "accountwindow/AccountListViewAccessor.h"
#include "accountwindow/AccountListViewControllerAccessor.h"
#include "accountwindow/AccountWindowApplication.h"
#include "accountwindow/HistoryListView.h"
#include "accountwindow/HistoryListViewAccessor.h"
#include "accountwindow/HistoryStore.h"
#include "accountwindow/NewAccountListView.h"
#include "accountwindow/NewAccountListViewAccessor.h"
#include "lib/view/ViewControllerBase.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

class AccountListViewController : public ViewControllerBase,
                                  public AccountListViewAccessor,
                                  public NewAccountListViewAccessor,
                                  public HistoryListViewAccessor,
                                  public HistoryStoreDelegate,
                                  public AccountEditViewAccessor {
    Q_OBJECT
public:
    enum class Mode { account, history, newAccount, createAccount, editAccount };

    // Where a view stands beside the content area.
    enum class Place { origin, left, right };

    // The action menu's items, in order.
    enum class MenuItem { preferences, viewLogFile, about, feedback, quit };

    AccountListViewController(std::weak_ptr<AccountListViewControllerAccessor> accessor,
                              std::weak_ptr<AccountWindowApplication> application, QWidget* parent = nullptr);
    ~AccountListViewController() override;

    Mode mode() const { return m_mode; }
    // Switches the content area and the bar to the mode; nothing for the current one.
    virtual void setMode(Mode mode);

    // Room for a few account rows and the account form; the lists and the form size to
    // the content area, so they ask for little themselves.
    QSize sizeHint() const override;

    // The application announces a change of its accounts by row index.
    virtual void accountInserted(int row);
    virtual void accountUpdated(int row);
    virtual void accountRemoved(int row);

    // Sets every text in the interface language: the bar, the menu, the lists' rows,
    // the form and the feedback window.
    virtual void updateTexts();
    // An alert sheet with the text of `id`; nothing once the controller has closed.
    void showAlert(StringID id) override;
    virtual void updateTitle();
    // Enabled only in history mode while there are entries.
    virtual void updateRemoveAllButton();

    // Opens the form of the account in editAccount mode.
    void showEditView(const std::shared_ptr<Account>& account);

    // Gives the focus to the view of the mode.
    bool becomeFirstResponder();

    AccountListView* accountListView() const { return m_accountListView; }
    HistoryListView* historyListView() const { return m_historyListView; }
    NewAccountListView* newAccountListView() const { return m_newAccountListView; }
    AccountEditView* accountEditView() const { return m_accountEditView; }
    QWidget* contentView() const { return m_contentView; }
    QWidget* feedbackWindow() const { return m_feedbackWindow; }

    // The controls of the bar.
    QWidget* accountHistorySegmentedControl() const { return m_segmentedControl; }
    QAbstractButton* segment(int index) const;
    QLabel* titleTextField() const { return m_titleTextField; }
    QToolButton* addButton() const { return m_addButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* removeAllButton() const { return m_removeAllButton; }
    QToolButton* actionButton() const { return m_actionButton; }
    QMenu* actionMenu() const { return m_actionMenu; }

    // AccountListViewAccessor
    std::vector<std::shared_ptr<Account>> accounts() override;
    AccountState accountState(const Account& account) override;
    void openAccount(std::shared_ptr<Account> account) override;
    void editAccount(std::shared_ptr<Account> account) override;
    void removeAccount(std::shared_ptr<Account> account) override;
    void confirmRemoveAccount(std::shared_ptr<Account> account, std::function<void(bool)> completion) override;
    void reorderAccounts(std::vector<std::shared_ptr<Account>> accounts) override;

    // NewAccountListViewAccessor
    void beginCreateAccount(std::shared_ptr<AccountCreator> creator) override;

    // HistoryListViewAccessor
    std::vector<std::shared_ptr<History>> histories() override;
    void removeHistories(const std::vector<std::string>& ids) override;
    std::shared_ptr<Account> accountOfHistory(const std::string& accountID) override;
    void openHistory(std::shared_ptr<History> history) override;

    // HistoryStoreDelegate. The store holds historyStoreDelegate(), which passes its
    // notices on while the controller lives.
    const std::shared_ptr<HistoryStoreDelegate>& historyStoreDelegate() const { return m_historyStoreDelegate; }
    void historyStoreDidReload(HistoryStore& store) override;
    void historyStoreDidUpdate(HistoryStore& store, const std::shared_ptr<History>& history) override;
    void historyStoreDidInsert(HistoryStore& store, const std::vector<int>& indexes) override;
    void historyStoreDidRemove(HistoryStore& store, const std::vector<int>& indexes) override;

    // AccountEditViewAccessor
    void addAccount(std::shared_ptr<Account> account, std::function<void(bool)> completion) override;
    void updateAccount(std::shared_ptr<Account> account, std::function<void(bool)> completion) override;
    void editDidFinish(AccountEditView* form) override;
    bool isAccountConnected(const Account& account) override;
    void presentSheet(ViewControllerBase* sheet) override;
    void openSignUpPage(ZephraAccountType type) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The bar's actions.
    void performClick(int segment);
    void addButtonClicked();
    void cancelButtonClicked();
    void removeAllButtonClicked();
    void menuSelected(MenuItem item);
    void viewLogFile();
    void showFeedbackWindow();

private:
    // Places every view for the mode, as a new size of the content area needs.
    void layoutContent();
    void place(QWidget* view, Place place);
    // Gives every view the content area's size where it stands.
    void resizeKeepingPlaces();
    // Shows or hides the controls of the bar.
    void setControlsShown(std::initializer_list<QWidget*> controls, bool shown);
    // Adds a new form right of the content area.
    void addForm(std::unique_ptr<AccountEditView> form);
    // Takes the form away once it left; it may still be on the call stack.
    void dropForm();
    // Queues the connected-account alert of a form that edits a live account.
    void queueConnectedAccountAlert();
    void lockPopover();
    void unlockPopover();

    std::weak_ptr<AccountListViewControllerAccessor> m_accessor;
    std::weak_ptr<AccountWindowApplication> m_application;
    Mode m_mode = Mode::account;
    bool m_switching = false;
    bool m_resizedWhileSwitching = false;

    QWidget* m_titleView = nullptr;
    QWidget* m_segmentedControl = nullptr;
    QButtonGroup* m_segments = nullptr;
    QLabel* m_titleTextField = nullptr;
    QWidget* m_contentView = nullptr;
    QToolButton* m_addButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_removeAllButton = nullptr;
    QToolButton* m_actionButton = nullptr;
    QMenu* m_actionMenu = nullptr;

    AccountListView* m_accountListView = nullptr;
    HistoryListView* m_historyListView = nullptr;
    NewAccountListView* m_newAccountListView = nullptr;
    QPointer<AccountEditView> m_accountEditView;
    QPointer<QWidget> m_feedbackWindow;
    std::shared_ptr<HistoryStoreDelegate> m_historyStoreDelegate;
};
