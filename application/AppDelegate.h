// The root of the application: start-up (log, one instance, language, initialization
// information), initialize, the 10-second timer with the version-check schedule, and
// termination, which saves what initialize loaded.
//
// Owner: the program's main, made by std::make_shared and plugged in as the shared
// Application until exit. Threads: main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "accountwindow/AccountListViewController.h"
#include "accountwindow/AccountListViewControllerAccessor.h"
#include "accountwindow/AccountWindowApplication.h"
#include "accountwindow/HistoryStore.h"
#include "application/InstanceGuard.h"
#include "application/Installer.h"
#include "application/Popover.h"
#include "lib/ScheduledTimer.h"

class InitializeInfo;

class AppDelegate : public AccountWindowApplication,
                    public AccountListViewControllerAccessor,
                    public HistoryStoreAccessor,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    using Date = std::chrono::system_clock::time_point;
    using Clock = std::function<Date()>;

    static constexpr const char* LOG = "application";
    static constexpr double TIMER_INTERVAL_SECONDS = 10.0;
    static constexpr std::chrono::seconds FIRST_VERSION_CHECK_DELAY {60};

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

    // Filled by the version check; a test sees when it is asked for.
    virtual void checkNewVersion();

    bool isInitialized() const { return m_initialized; }
    std::optional<Date> checkUpdateDate() const { return m_checkUpdateDate; }
    const std::shared_ptr<HistoryStore>& historyStore() const { return m_historyStore; }
    Popover* popover() const { return m_popover.get(); }
    AccountListViewController* accountListViewController() const { return m_accountListViewController; }
    // Brings the application forward for a later start that found this one.
    void activate();
    // Where start-up looks for the disk image and installs from (tests use fixtures).
    void setInstallerPlaces(Installer::Places places, DiskUtil disks);

    // Application
    std::shared_ptr<Account> accountOfStorageItem(const StorageItem& item) const override;
    void addHistories(const std::shared_ptr<Account>& account, const VellumcrateNotifies& notifies) override;
    // AccountWindowApplication
    std::vector<std::shared_ptr<Account>> accounts() override;
    AccountState accountState(const Account& account) override;
    void openAccount(std::shared_ptr<Account> account, std::optional<std::string> initialPath, bool isInitialFolder,
                     std::function<void()> completion) override;
    void createAccount(std::shared_ptr<Account> account) override;
    void updateAccount(std::shared_ptr<Account> account) override;
    void removeAccount(std::shared_ptr<Account> account) override;
    std::vector<std::shared_ptr<History>> histories() override;
    void removeHistories(const std::vector<std::string>& ids) override;
    void showPreferences() override;
    void showAbout() override;
    void openSignUpPage(ZephraAccountType type) override;
    void terminate() override;
    // AccountListViewControllerAccessor
    void lockPopover() override;
    void unlockPopover() override;
    void removeAllHistories() override;
    void reorderAccounts(std::vector<std::shared_ptr<Account>> accounts) override;
    // HistoryStoreAccessor
    void internalStorageItem(const std::string& accountID, Completion completion) override;

private:
    bool guardSingleInstance();
    void startInstaller();

    Clock m_clock;
    std::function<void()> m_terminate;
    bool m_initialized = false;
    std::shared_ptr<InitializeInfo> m_initializeInfo;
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
};
