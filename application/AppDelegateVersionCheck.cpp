// The automatic version check: once a day the initialization information is downloaded
// again, and a newer version is offered in a question that opens its download page.
#include <QMessageBox>

#include "application/AppDelegate.h"
#include "lib/BundleVersion.h"
#include "lib/Constants.h"
#include "lib/DateUtil.h"
#include "lib/Logger.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/PageOpener.h"
#include "lib/view/SheetAlert.h"
#include "storage/StorageItemUtil.h"
#include "vellumcrate/InitializeInfo.h"

namespace {

constexpr std::chrono::seconds VERSION_CHECK_INTERVAL {86400};

void log(const std::string& message, Logger::LogLevel level)
{
    applicationLog(std::string(AppDelegate::LOG) + message, level);
}

QString text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

}  // namespace

void AppDelegate::checkNewVersion()
{
    const std::string message = StorageItemUtil::logServiceRequest(
        LOG, "check new version " + BundleVersion::shortVersion() + " " + BundleVersion::build());
    std::weak_ptr<AppDelegate> weakSelf = shared_from_this();
    m_initializeInfo->download(false, [weakSelf, message](std::optional<StorageError> error, bool isFirst) {
        if (const auto self = weakSelf.lock())
            self->newVersionCheckDidFinish(error, isFirst, message);
    });
}

void AppDelegate::newVersionCheckDidFinish(const std::optional<StorageError>& error, bool isFirst,
                                           const std::string& message)
{
    StorageItemUtil::logServiceRequestFailure(LOG, message, error);
    // Only the first in line asks: the preferences' sheet asks first and answers itself.
    if (error || !isFirst || !m_initializeInfo->isNewVersion()) {
        scheduleNextVersionCheck();
        return;
    }
    log(":" + message + " -> " + m_initializeInfo->lastVersion(), Logger::LogLevel::information);
    m_initializeInfo->save();

    QMessageBox* alert = sheetalert::make(nullptr, text(StringID::confirmNewVersion), QString());
    std::weak_ptr<AppDelegate> weakSelf = shared_from_this();
    sheetalert::addTwoButtons(alert, text(StringID::okButtonTitle), text(StringID::cancelButtonTitle), [weakSelf](bool open) {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        if (open) {
            const std::string address = self->m_initializeInfo->downloadURL();
            if (PageOpener::open(address))
                log(":open url " + address, Logger::LogLevel::debug);
        }
        self->scheduleNextVersionCheck();
    });
    // No sheet and no nested event loop: the program may be told to quit while it asks.
    alert->setWindowModality(Qt::ApplicationModal);
    alert->setWindowTitle(text(StringID::applicationName));
    alert->show();
    alert->raise();
    alert->activateWindow();
}

void AppDelegate::scheduleNextVersionCheck()
{
    // From the answer, not from the start of the check: the question may have stayed open.
    const Date next = m_clock() + VERSION_CHECK_INTERVAL;
    const std::string nextText = DateUtil::string(next).value_or("");
    standardUserDefaults().set(DEFAULTS_KEY_NEXTVERSIONCHECK, nextText);
    log(":next check new version " + nextText, Logger::LogLevel::information);
    m_checkUpdateDate = next;
}
