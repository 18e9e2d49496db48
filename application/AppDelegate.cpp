#include "application/AppDelegate.h"

#include <QCoreApplication>
#include <QDir>

#include "application/DBusUserNotificationCenter.h"
#include "application/InitializeInfoDownloadWindowStarter.h"
#include "application/ProcessType.h"
#include "application/StatusItem.h"
#include "lib/BundleIdentifier.h"
#include "lib/BundleVersion.h"
#include "lib/Constants.h"
#include "lib/DateUtil.h"
#include "lib/Logger.h"
#include "lib/StandardUserDefaults.h"
#include "lib/SystemInfos.h"
#include "lib/UserNotificationCenter.h"
#include "lib/view/Window.h"
#include "preferences/InstanceSocketClient.h"
#include "storagewindow/StorageWindow.h"
#include "vellumcrate/InitializeInfo.h"

namespace {

constexpr const char* LOG_LEVEL_KEY = "loglevel";
constexpr const char* DEFAULT_LOG_LEVEL = "information";
constexpr const char* NEXT_VERSION_CHECK_KEY = "nextversioncheck";

void log(const std::string& message, Logger::LogLevel level)
{
    applicationLog(std::string(AppDelegate::LOG) + message, level);
}

// The install root: the folder above the program's bin/.
std::string installRoot()
{
    QDir folder(QCoreApplication::applicationDirPath());
    folder.cdUp();
    return folder.absolutePath().toStdString();
}

}  // namespace

AppDelegate::AppDelegate(Clock clock, std::function<void()> terminate)
    : m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      m_terminate(terminate ? std::move(terminate) : std::function<void()>([] { QCoreApplication::quit(); })),
      m_initializeInfo(std::make_shared<InitializeInfo>()),
      m_historyStore(std::make_shared<HistoryStore>())
{
}

AppDelegate::~AppDelegate()
{
    // The kept windows ignore their close; they go with the delegate.
    for (QWidget* window : {m_preferencesWindow.data(), m_aboutWindow.data()})
        if (window)
            window->deleteLater();
}

void AppDelegate::terminate() { m_terminate(); }

void AppDelegate::applicationDidFinishLaunching()
{
    const std::string logFolder = SystemInfos::applicationDataPath() + "/log";
    SystemInfos::createDirectory(logFolder);
    const auto levelName = standardUserDefaults().string(LOG_LEVEL_KEY).value_or(DEFAULT_LOG_LEVEL);
    setApplicationLogger(std::make_shared<Logger>(logFolder + LOG_FILE_NAME, levelName));

    if (Installer::shouldInstall(m_installerPlaces, m_installerDisks ? *m_installerDisks : DiskUtil::shared())) {
        startInstaller();
        return;
    }

    if (!guardSingleInstance()) {
        terminate();
        return;
    }

    SystemInfos::loadLanguageSetting();
    log(":start " + BundleVersion::shortVersion() + "(" + BundleVersion::build() + ")", Logger::LogLevel::notice);
    setUpMainMenu();

    if (m_initializeInfo->load())
        initialize();
    else
        openInitializeInfoDownloadWindow();
}

bool AppDelegate::guardSingleInstance()
{
    m_instanceGuard = std::make_unique<InstanceGuard>();
    switch (m_instanceGuard->acquire(applicationBundleIdentifier)) {
    case InstanceGuard::Outcome::acquired:
        m_instanceGuard->setBundlePath(installRoot());
        QObject::connect(m_instanceGuard.get(), &InstanceGuard::activateRequested, [this] { activate(); });
        QObject::connect(m_instanceGuard.get(), &InstanceGuard::quitRequested, [this] { terminate(); });
        return true;
    case InstanceGuard::Outcome::otherRunning:
        if (const auto path = InstanceGuard::socketPath(applicationBundleIdentifier))
            InstanceSocketClient::send(*path, InstanceGuard::ACTIVATE, false);
        return false;
    case InstanceGuard::Outcome::unguarded:
        m_instanceGuard.reset();
        log(":no runtime folder for the instance lock; more than one instance may run", Logger::LogLevel::warning);
        return true;
    }
    return true;
}

void AppDelegate::setInstallerPlaces(Installer::Places places, DiskUtil disks)
{
    m_installerPlaces = std::move(places);
    m_installerDisks.emplace(std::move(disks));
}

void AppDelegate::startInstaller()
{
    log(":start installer", Logger::LogLevel::notice);
    m_installer = std::make_shared<Installer>(m_installerPlaces);
    std::weak_ptr<AppDelegate> weakSelf = shared_from_this();
    auto terminate = [weakSelf] {
        if (const auto self = weakSelf.lock())
            self->terminate();
    };
    m_installer->install([terminate](std::optional<std::string> errorMessage) {
        if (errorMessage)
            Installer::showFailureAlert(*errorMessage, terminate);
        else
            terminate();
    });
}

void AppDelegate::activate()
{
    if (m_initializeInfoDownloadWindow) {
        m_initializeInfoDownloadWindow->show();
        m_initializeInfoDownloadWindow->raise();
        m_initializeInfoDownloadWindow->activateWindow();
    } else if (m_popover) {
        m_popover->show(true);
    }
}

void AppDelegate::openInitializeInfoDownloadWindow()
{
    log(":open initialize info download window", Logger::LogLevel::notice);
    QWidget* window = Window::loadWindowController("InitializeInfoDownloadWindow");
    auto* starter = dynamic_cast<InitializeInfoDownloadWindowStarter*>(window);
    std::weak_ptr<AppDelegate> weakSelf = shared_from_this();
    auto completion = [weakSelf](bool accepted) {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        self->m_initializeInfoDownloadWindow.clear();
        if (accepted) {
            log(":aggree initialize info", Logger::LogLevel::notice);
            self->initialize();
        } else {
            log(":download initialize info failed", Logger::LogLevel::error);
            self->terminate();
        }
    };
    if (!starter) {
        // Without the window nothing can be agreed to: the same end as a failed download.
        if (window)
            window->close();
        completion(false);
        return;
    }
    m_initializeInfoDownloadWindow = window;
    window->show();
    window->raise();
    window->activateWindow();
    starter->start(m_initializeInfo, completion);
}

void AppDelegate::initialize()
{
    // The taskbar switch comes with its own operation.
    loadAccounts();
    StorageWindow::registerWindow();
    FileInformationWindow::registerWindow();
    auto center = std::make_shared<DBusUserNotificationCenter>(
        notificationBus(), [weakSelf = weak_from_this()](const UserNotification& notification) {
            if (const auto self = weakSelf.lock())
                self->showStatusItemMessage(notification);
        });
    center->setActivationHandler([weakSelf = weak_from_this()](const UserNotification& notification) {
        if (const auto self = weakSelf.lock())
            self->showHistoryOfNotification(notification.userInfo);
    });
    UserNotificationCenter::setDefaultUserNotificationCenter(std::move(center));
    const auto self = shared_from_this();
    setProcessType(standardUserDefaults().boolean(DEFAULTS_KEY_SHOWDOCKICON));
    auto* controller = new AccountListViewController(std::weak_ptr<AccountListViewControllerAccessor>(self),
                                                     std::weak_ptr<AccountWindowApplication>(self));
    m_accountListViewController = controller;
    m_popover = std::make_unique<Popover>(makeStatusItem(), controller);
    if (StatusItem* item = m_popover->statusItem())
        QObject::connect(item, &StatusItem::messageClicked, [weakSelf = weak_from_this()] {
            if (const auto self = weakSelf.lock())
                self->showHistoryOfNotification(self->m_lastStatusItemMessage.userInfo);
        });
    if (m_mainMenu)
        m_popover->setMainMenu(m_mainMenu->menuBar(), m_mainMenu->applicationMenu());
    m_historyStore->setAccessor(std::weak_ptr<HistoryStoreAccessor>(shared_from_this()));
    m_historyStore->setDelegate(controller->historyStoreDelegate());
    m_historyStore->load();
    for (const auto& info : m_accountInfos)
        info->account->activate();

    std::weak_ptr<AppDelegate> weakSelf = shared_from_this();
    m_timer = std::make_unique<ScheduledTimer>(TIMER_INTERVAL_SECONDS, [weakSelf](ScheduledTimer&) {
        if (const auto self = weakSelf.lock())
            self->processTimer();
    });

    auto& defaults = standardUserDefaults();
    auto due = DateUtil::date(defaults.string(NEXT_VERSION_CHECK_KEY));
    if (!due)
        due = m_clock() + FIRST_VERSION_CHECK_DELAY;
    m_checkUpdateDate = due;
    const auto dueText = DateUtil::string(due).value_or("");
    defaults.set(NEXT_VERSION_CHECK_KEY, dueText);
    log(":next check new version " + dueText, Logger::LogLevel::information);

    m_timer->fire();
    m_initialized = true;
}

std::unique_ptr<StatusItem> AppDelegate::makeStatusItem()
{
    return TrayStatusItem::isAvailable() ? std::make_unique<TrayStatusItem>() : nullptr;
}

QDBusConnection AppDelegate::notificationBus() { return QDBusConnection::sessionBus(); }

void AppDelegate::processTimer()
{
    const Date now = m_clock();
    if (m_checkUpdateDate && now >= *m_checkUpdateDate) {
        m_checkUpdateDate.reset();
        checkNewVersion();
    }
}

void AppDelegate::finalize()
{
    if (!m_initialized)
        return;
    m_timer.reset();
    applicationIsTerminating = true;
    m_popover->close();
    if (m_preferencesWindow)
        m_preferencesWindow->close();
    // Closing a window takes it off its list.
    for (const auto& window : fileInformationWindows())
        window->close();
    for (const auto& window : storageWindows())
        window->close();
    for (const auto& info : m_accountInfos)
        info->account->deactivate();
    saveAccounts();
    m_historyStore->save();
}

void AppDelegate::applicationWillTerminate()
{
    finalize();
    if (const auto logger = applicationLogger()) {
        log(":exit", Logger::LogLevel::notice);
        logger->stop();
        setApplicationLogger(nullptr);
    }
}

void AppDelegate::lockPopover()
{
    if (m_popover)
        m_popover->lock();
}

void AppDelegate::unlockPopover()
{
    if (m_popover)
        m_popover->unlock();
}
