// The root of the application: start-up (log, one instance, language, initialization
// information), initialize, the 10-second timer with the version-check schedule, and
// termination, which saves what initialize loaded. It keeps one record per shown
// account, connects an account when one of its storage windows is asked for, owns the
// storage and file-information windows and disconnects an account when its last
// storage window closes.
//
// Owner: the program's main, made by std::make_shared and plugged in as the shared
// Application until exit. Threads: main thread only.
#pragma once

#include <QDBusConnection>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accountwindow/AccountListViewController.h"
#include "accountwindow/AccountListViewControllerAccessor.h"
#include "accountwindow/HistoryStore.h"
#include "application/AccountInfo.h"
#include "application/InstanceGuard.h"
#include "application/Installer.h"
#include "application/MainMenu.h"
#include "application/Popover.h"
#include "lib/ScheduledTimer.h"
#include "lib/UserNotificationCenter.h"
#include "preferences/PreferencesApplication.h"
#include "storage/StorageError.h"
#include "storagewindow/FileInformationWindow.h"
#include "storagewindow/StorageWindowAccesor.h"

class InitializeInfo;
class StatusItem;

class AppDelegate : public PreferencesApplication,
                    public AccountListViewControllerAccessor,
                    public HistoryStoreAccessor,
                    public StorageWindowAccesor,
                    public StorageWindowDelegate,
                    public FileInformationWindowDelegate,
                    public MainMenuServices,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    using AccountInfo = ::AccountInfo;
    using InitialPath = ::InitialPath;
    using Date = std::chrono::system_clock::time_point;
    using Clock = std::function<Date()>;

    static constexpr const char* LOG = "application";
    // The user info of a history notification.
    static constexpr const char* USER_NOTIFICATION_TYPE = "user-notification-type";
    static constexpr const char* USER_NOTIFICATION_TYPE_HISTORY = "user-notification-type-history";
    static constexpr const char* USER_NOTIFICATION_HISTORY_ID = "user-notification-history-id";
    static constexpr double TIMER_INTERVAL_SECONDS = 10.0;
    static constexpr std::chrono::seconds FIRST_VERSION_CHECK_DELAY {60};
    // An internal connection older than this is made again at the next request.
    static constexpr std::chrono::seconds INTERNAL_STORAGE_LIFETIME {10};
    // How far each new window stands from the one before.
    static constexpr int CASCADE_STEP = 22;

    // `clock` answers the current time (tests move it); `terminate` asks the application
    // to quit (QCoreApplication::quit by default).
    explicit AppDelegate(Clock clock = {}, std::function<void()> terminate = {});
    ~AppDelegate() override;

    // The platform's entries.
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    void openInitializeInfoDownloadWindow();
    void initialize();
    void finalize();
    void processTimer();

    // Downloads the initialization information again (not first in line) and, when the
    // service names a newer version, asks whether to open the download page. Virtual so
    // that a test sees when it is asked for.
    virtual void checkNewVersion();
    // The end of that download: logs a failure, asks about a newer version when first in
    // line, and sets the next check 24 hours after the answer.
    void newVersionCheckDidFinish(const std::optional<StorageError>& error, bool isFirst, const std::string& log);

    bool isInitialized() const { return m_initialized; }
    std::optional<Date> checkUpdateDate() const { return m_checkUpdateDate; }
    const std::shared_ptr<HistoryStore>& historyStore() const { return m_historyStore; }
    Popover* popover() const { return m_popover.get(); }
    AccountListViewController* accountListViewController() const { return m_accountListViewController; }
    // Brings the application forward for a later start that found this one.
    void activate();
    // Where start-up looks for the disk image and installs from (tests use fixtures).
    void setInstallerPlaces(Installer::Places places, DiskUtil disks);
    QWidget* preferencesWindow() const { return m_preferencesWindow; }
    QWidget* aboutWindow() const { return m_aboutWindow; }

    // A click on a delivered notification: a history notification shows its entry.
    void showHistoryOfNotification(const std::map<std::string, std::string>& userInfo);

    // The account records (shown accounts in display order) and the saved accounts held
    // apart, which are written back but never shown or connected.
    void loadAccounts();
    void saveAccounts();
    const std::vector<std::shared_ptr<AccountInfo>>& accountInfos() const { return m_accountInfos; }
    const std::vector<std::shared_ptr<Account>>& hiddenAccounts() const { return m_hiddenAccounts; }
    // The first record with the account's id; none for an account without one.
    std::shared_ptr<AccountInfo> accountInfo(const Account& account) const;
    std::shared_ptr<AccountInfo> accountInfo(const std::string& accountID) const;
    // The accounts of the connected records, in list order.
    std::vector<std::shared_ptr<Account>> connectedAccounts() const;
    // Gives every storage window the connected accounts for its title bar.
    void updateStorageWindows();
    // Ends the record's internal connection; waiting callers get canceled.
    void closeInternalStorage(AccountInfo& info);

    // openAccount (below) asks the pass code and connects once; the windows asked for
    // meanwhile open when the root arrives.
    void connectAccount(const std::shared_ptr<AccountInfo>& info);
    void finishConnect(const std::shared_ptr<AccountInfo>& info, const std::shared_ptr<Account>& account,
                       std::shared_ptr<StorageItem> rootItem, std::optional<StorageError> error);
    void finishInternalConnect(const std::shared_ptr<AccountInfo>& info, std::shared_ptr<StorageItem> rootItem,
                               std::optional<StorageError> error);
    // Posts the account-connected notification, unless the application is terminating.
    void notifyAccountConnected(const Account& account);

    // The windows, in the order they opened; each deletes itself once closed.
    void openStorageWindow(const std::shared_ptr<AccountInfo>& info, const std::optional<InitialPath>& position);
    std::vector<StorageWindow*> storageWindows() const;
    std::vector<FileInformationWindow*> fileInformationWindows() const;

    // Makes the main menu, once, and sets it up in the interface language.
    void setUpMainMenu();
    void localizeMenuItems(QMenu* menu);
    MainMenu* mainMenu() const { return m_mainMenu.get(); }
    // MainMenuServices (and terminate below)
    void mainMenuAboutSelected() override;
    void mainMenuPreferencesSelected() override;
    void mainMenuHelpSelected() override;

    // Application
    std::shared_ptr<Account> accountOfStorageItem(const StorageItem& item) const override;
    void addHistories(const std::shared_ptr<Account>& account, const VellumcrateNotifies& notifies) override;
    // AccountWindowApplication
    std::vector<std::shared_ptr<Account>> accounts() override;
    AccountState accountState(const Account& account) override;
    void openAccount(std::shared_ptr<Account> account, std::optional<std::string> initialPath, bool isInitialFolder,
                     std::function<void(bool)> completion) override;
    void createAccount(std::shared_ptr<Account> account) override;
    void updateAccount(std::shared_ptr<Account> account) override;
    void removeAccount(std::shared_ptr<Account> account) override;
    std::vector<std::shared_ptr<History>> histories() override;
    void removeHistories(const std::vector<std::string>& ids) override;
    void showPreferences() override;
    void showAbout() override;
    void openSignUpPage(ZephraAccountType type) override;
    void terminate() override;
    // PreferencesApplication
    void setLanguage(Language language) override;
    void openHelpPage() override;
    void openOpenSourcePage() override;
    std::shared_ptr<InitializeInfo> initializeInfo() override;
    void resetSettings() override;
    // AccountListViewControllerAccessor
    void lockPopover() override;
    void unlockPopover() override;
    void removeAllHistories() override;
    void reorderAccounts(std::vector<std::shared_ptr<Account>> accounts) override;
    // HistoryStoreAccessor
    void internalStorageItem(const std::string& accountID, Completion completion) override;
    // StorageWindowAccesor
    std::shared_ptr<StorageItem> rootStorageItem(const std::shared_ptr<Account>& account) const override;
    std::shared_ptr<StorageRequestQueue> storageRequestQueue(const std::shared_ptr<Account>& account) const override;
    std::shared_ptr<StorageWindowState> windowState(const std::shared_ptr<Account>& account) const override;
    void showFileInformation(const std::shared_ptr<StorageItem>& item, const std::shared_ptr<Account>& account) override;
    // StorageWindowDelegate
    void storageWindowWillClose(StorageWindow& window) override;
    // FileInformationWindowDelegate
    void fileInformationWindowWillClose(FileInformationWindow* window) override;

protected:
    // The tray item (none where the desktop has no tray); tests give their own.
    virtual std::unique_ptr<StatusItem> makeStatusItem();
    // The bus of the desktop's notification service; tests give a private one.
    virtual QDBusConnection notificationBus();
    // Where a notification goes when the desktop has no notification service.
    void showStatusItemMessage(const UserNotification& notification);

    std::vector<std::shared_ptr<AccountInfo>> m_accountInfos;
    std::vector<std::shared_ptr<Account>> m_hiddenAccounts;

    // Renews the main menu's titles in the interface language.
    virtual void localizeMainMenu();

private:
    bool guardSingleInstance();
    void scheduleNextVersionCheck();
    void startInstaller();
    // Moves the new window one step on from the last one placed.
    void cascade(QWidget& window);
    void reloadAccountList();
    void presentPassCodeSheet(const std::shared_ptr<AccountInfo>& info);
    void cancelConnect(const std::shared_ptr<AccountInfo>& info);
    bool isListed(const AccountInfo& info) const;
    void placeBesideAccountWindow(QWidget* window) const;

    Clock m_clock;
    std::function<void()> m_terminate;
    bool m_initialized = false;
    std::shared_ptr<InitializeInfo> m_initializeInfo;
    // Before the popover, whose status item shows its application menu until it goes.
    std::unique_ptr<MainMenu> m_mainMenu;
    std::unique_ptr<Popover> m_popover;
    // Owned by the popover's window, which outlives every use here.
    QPointer<AccountListViewController> m_accountListViewController;
    std::shared_ptr<HistoryStore> m_historyStore;
    std::unique_ptr<ScheduledTimer> m_timer;
    std::optional<Date> m_checkUpdateDate;
    QPointer<QWidget> m_initializeInfoDownloadWindow;
    std::unique_ptr<InstanceGuard> m_instanceGuard;
    std::shared_ptr<Installer> m_installer;
    Installer::Places m_installerPlaces = Installer::defaultPlaces();
    std::optional<DiskUtil> m_installerDisks;  // none: the running system's
    std::vector<QPointer<StorageWindow>> m_storageWindows;
    std::vector<QPointer<FileInformationWindow>> m_fileInformationWindows;
    // None until the first window was placed; it then stays where it opened.
    std::optional<QPoint> m_nextTopLeft;
    // Made on first use and kept for the run: their close only hides them.
    QPointer<QWidget> m_preferencesWindow;
    QPointer<QWidget> m_aboutWindow;
    // A click on the status item's message means this one.
    UserNotification m_lastStatusItemMessage;
};
