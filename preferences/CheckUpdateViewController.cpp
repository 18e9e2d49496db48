#include "preferences/CheckUpdateViewController.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "lib/BundleVersion.h"
#include "lib/Logger.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/PageOpener.h"
#include "lib/view/SheetAlert.h"
#include "preferences/PreferencesWindowViewController.h"
#include "storage/StorageItemUtil.h"
#include "vellumcrate/InitializeInfo.h"

namespace {

constexpr int SHEET_WIDTH = 380;
constexpr int PROGRESS_WIDTH = 100;

QString text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

}  // namespace

CheckUpdateViewController::CheckUpdateViewController(std::shared_ptr<InitializeInfo> initializeInfo, MainQueueDelay delay)
    : m_log("check new version " + BundleVersion::shortVersion() + " " + BundleVersion::build()),
      m_initializeInfo(std::move(initializeInfo)),
      m_delay(mainQueueDelayOr(std::move(delay)))
{
    setFixedWidth(SHEET_WIDTH);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    auto* status = new QHBoxLayout;
    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    m_progressIndicator = new QProgressBar(this);
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setFixedWidth(PROGRESS_WIDTH);
    status->addWidget(m_messageLabel, 1);
    status->addWidget(m_progressIndicator);
    layout->addLayout(status);
    auto* buttons = new QHBoxLayout;
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    connect(m_cancelButton, &QPushButton::clicked, this, &CheckUpdateViewController::cancelButtonClicked);

    m_messageLabel->setText(text(StringID::checkingUpdateMessage));
    m_progressIndicator->setRange(0, 0);
    m_cancelButton->setText(text(StringID::cancelButtonTitle));
    startCheck();
}

CheckUpdateViewController::~CheckUpdateViewController() = default;

void CheckUpdateViewController::registerSheet()
{
    PreferencesWindowViewController::setCheckUpdateSheetMaker(
        [](std::shared_ptr<InitializeInfo> initializeInfo) { return new CheckUpdateViewController(std::move(initializeInfo)); });
}

void CheckUpdateViewController::startCheck()
{
    StorageItemUtil::logServiceRequest(LOG, m_log);
    m_initializeInfo->download(true, [self = QPointer(this)](std::optional<StorageError> error, bool) {
        if (!self)
            return;
        self->m_delay(RESULT_DELAY, [self, error] {
            if (self)
                self->checkDidFinish(error);
        });
    });
}

void CheckUpdateViewController::checkDidFinish(const std::optional<StorageError>& error)
{
    if (!m_initializeInfo || m_closed)
        return;
    if (!error) {
        showCheckResult();
        return;
    }
    QMessageBox* box = sheetalert::make(this, text(StringID::updateCheckErrorMessage),
                                        QString::fromStdString(error->nativeMessage()));
    sheetalert::addTwoButtons(box, text(StringID::retryButtonTitle), text(StringID::cancelButtonTitle),
                              [self = QPointer(this)](bool retry) {
                                  if (!self || self->m_closed)
                                      return;
                                  if (retry)
                                      self->startCheck();
                                  else
                                      self->dismiss();
                              });
    box->open();
}

void CheckUpdateViewController::showCheckResult()
{
    m_progressIndicator->setRange(0, 1);
    m_progressIndicator->hide();
    m_initializeInfo->save();
    if (m_initializeInfo->isNewVersion()) {
        applicationLog(std::string(LOG) + ":" + m_log + " -> " + m_initializeInfo->lastVersion(),
                       Logger::LogLevel::information);
        const std::string address = m_initializeInfo->downloadURL();
        if (PageOpener::open(address))
            applicationLog(std::string(LOG) + ":open url " + address, Logger::LogLevel::debug);
        dismiss();
        return;
    }
    m_messageLabel->setText(text(StringID::noUpdateMessage));
    m_cancelButton->setText(text(StringID::closeButtonTitle));
}

void CheckUpdateViewController::cancelButtonClicked()
{
    stopCheck();
    dismiss();
}

void CheckUpdateViewController::closeEvent(QCloseEvent* event)
{
    // Closed by the window frame: the same as Cancel.
    if (!m_closed) {
        m_closed = true;
        stopCheck();
    }
    ViewControllerBase::closeEvent(event);
}

void CheckUpdateViewController::stopCheck()
{
    // The download is shared: an automatic check waiting on it hears the failure.
    if (m_initializeInfo && m_initializeInfo->downloadRequest())
        m_initializeInfo->downloadRequest()->cancel();
    m_initializeInfo.reset();
}
