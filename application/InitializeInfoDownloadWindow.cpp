#include "application/InitializeInfoDownloadWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "application/AgreementWebView.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/SheetAlert.h"
#include "lib/view/ViewUtil.h"
#include "lib/view/Window.h"
#include "vellumcrate/InitializeInfo.h"

namespace {

constexpr int PANE_WIDTH = 640;
constexpr int PROGRESS_WIDTH = 120;

QString text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

QPushButton* makeButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

InitializeInfoDownloadWindow::InitializeInfoDownloadWindow(AgreementView* view, MainQueueDelay delay)
    : m_delay(mainQueueDelayOr(std::move(delay)))
{
    setWindowTitle(text(StringID::applicationName));
    auto* content = new QWidget(this);
    setCentralWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    // The window follows its content, so it grows as the pane opens.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* status = new QHBoxLayout;
    m_messageLabel = new QLabel(content);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    m_progressIndicator = new QProgressBar(content);
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setFixedWidth(PROGRESS_WIDTH);
    m_progressIndicator->setRange(0, 1);
    status->addWidget(m_messageLabel, 1);
    status->addWidget(m_progressIndicator);
    layout->addLayout(status);

    m_agreementPainView = new QWidget(content);
    m_agreementPainView->setObjectName(QStringLiteral("agreementPainView"));
    m_agreementPainView->setFixedWidth(PANE_WIDTH);
    m_agreementWebView = view ? view : new AgreementWebView;
    ViewUtil::addSubviewFilling(m_agreementPainView, m_agreementWebView);
    layout->addWidget(m_agreementPainView);
    // Collapsed until the page is shown.
    m_agreementPainView->setFixedHeight(0);
    connect(m_agreementWebView, &AgreementView::mainFrameLoadFinished, this,
            &InitializeInfoDownloadWindow::mainFrameDidFinishLoad);

    auto* buttons = new QHBoxLayout;
    m_agreementBackButton = makeButton(content, "agreementBackButton");
    m_agreementBackButton->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_agreementForwardButton = makeButton(content, "agreementForwardButton");
    m_agreementForwardButton->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_agreementDeclineButton = makeButton(content, "agreementDeclineButton");
    m_agreementAcceptButton = makeButton(content, "agreementAcceptButton");
    m_agreementAcceptButton->setDefault(true);
    buttons->addWidget(m_agreementBackButton);
    buttons->addWidget(m_agreementForwardButton);
    buttons->addStretch(1);
    buttons->addWidget(m_agreementDeclineButton);
    buttons->addWidget(m_agreementAcceptButton);
    layout->addLayout(buttons);
    connect(m_agreementAcceptButton, &QPushButton::clicked, this, &InitializeInfoDownloadWindow::agreementAcceptButtonClicked);
    connect(m_agreementDeclineButton, &QPushButton::clicked, this, &InitializeInfoDownloadWindow::agreementDeclineButtonClicked);
    connect(m_agreementBackButton, &QPushButton::clicked, this, &InitializeInfoDownloadWindow::agreementBackButtonClicked);
    connect(m_agreementForwardButton, &QPushButton::clicked, this, &InitializeInfoDownloadWindow::agreementForwardButtonClicked);

    m_agreementAcceptButton->setEnabled(false);
    m_agreementDeclineButton->setEnabled(false);
    m_agreementBackButton->hide();
    m_agreementForwardButton->hide();
}

InitializeInfoDownloadWindow::~InitializeInfoDownloadWindow() = default;

void InitializeInfoDownloadWindow::registerWindow()
{
    Window::registerWindow(QString::fromLatin1(WINDOW_NAME),
                           [](QObject*) { return std::make_unique<InitializeInfoDownloadWindow>(); });
}

void InitializeInfoDownloadWindow::start(const std::shared_ptr<InitializeInfo>& initializeInfo,
                                         std::function<void(bool accepted)> completion)
{
    m_initializeInfo = initializeInfo;
    m_completion = std::move(completion);
    m_messageLabel->setText(text(StringID::initializeDownloadMessage));
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->show();
    m_agreementAcceptButton->setText(text(StringID::acceptButtonTitle));
    m_agreementDeclineButton->setText(text(StringID::declineButtonTitle));
    m_delay(DOWNLOAD_DELAY, [self = QPointer(this)] {
        if (self)
            self->startDownload();
    });
}

void InitializeInfoDownloadWindow::startDownload()
{
    if (m_closed || !m_initializeInfo)
        return;
    m_initializeInfo->download(true, [self = QPointer(this)](std::optional<StorageError> error, bool) {
        if (self)
            self->downloadDidFinish(error);
    });
}

void InitializeInfoDownloadWindow::downloadDidFinish(const std::optional<StorageError>& error)
{
    if (m_closed)
        return;
    if (!error) {
        showAgreement();
        return;
    }
    showRetryAlert(QString::fromStdString(error->nativeMessage()));
}

void InitializeInfoDownloadWindow::showRetryAlert(const QString& informativeText)
{
    QMessageBox* box = sheetalert::make(this, text(StringID::initializeDownloadErrorMessage), informativeText);
    sheetalert::addTwoButtons(box, text(StringID::retryButtonTitle), text(StringID::cancelButtonTitle),
                              [self = QPointer(this)](bool retry) {
                                  if (!self || self->m_closed)
                                      return;
                                  if (retry) {
                                      self->m_delay(DOWNLOAD_DELAY, [self] {
                                          if (self)
                                              self->startDownload();
                                      });
                                      return;
                                  }
                                  self->finish(false);
                                  self->close();
                              });
    box->open();
}

void InitializeInfoDownloadWindow::showAgreement()
{
    const std::string address = m_initializeInfo->agreementURL();
    if (address.empty()) {
        // No page to agree to: as after a failed download, with nothing to tell.
        showRetryAlert(QString());
        return;
    }
    m_agreementWebView->load(QUrl(QString::fromStdString(address)));

    delete m_paneAnimation;
    m_paneAnimation = new QVariantAnimation(this);
    m_paneAnimation->setDuration(PANE_OPENING_MILLISECONDS);
    m_paneAnimation->setStartValue(m_agreementPainView->height());
    m_paneAnimation->setEndValue(m_agreementPainHeight);
    connect(m_paneAnimation, &QVariantAnimation::valueChanged, m_agreementPainView,
            [pane = m_agreementPainView](const QVariant& height) { pane->setFixedHeight(height.toInt()); });
    m_paneAnimation->start();
}

void InitializeInfoDownloadWindow::mainFrameDidFinishLoad(bool ok)
{
    // A failed load is no finished one: the buttons wait for a page that loaded.
    if (!ok)
        return;
    if (!m_webInitialized) {
        m_agreementAcceptButton->setEnabled(true);
        m_agreementDeclineButton->setEnabled(true);
        m_progressIndicator->setRange(0, 1);
        m_progressIndicator->hide();
        m_messageLabel->setText(text(StringID::agreementMessage));
        m_webInitialized = true;
        return;
    }
    m_agreementBackButton->show();
    m_agreementForwardButton->show();
    m_agreementBackButton->setEnabled(m_agreementWebView->canGoBack());
    m_agreementForwardButton->setEnabled(m_agreementWebView->canGoForward());
}

void InitializeInfoDownloadWindow::agreementAcceptButtonClicked()
{
    const auto initializeInfo = m_initializeInfo;
    finish(true);
    close();
    initializeInfo->save();
}

void InitializeInfoDownloadWindow::agreementDeclineButtonClicked()
{
    finish(false);
    close();
}

void InitializeInfoDownloadWindow::agreementBackButtonClicked() { m_agreementWebView->back(); }

void InitializeInfoDownloadWindow::agreementForwardButtonClicked() { m_agreementWebView->forward(); }

void InitializeInfoDownloadWindow::keyPressEvent(QKeyEvent* event)
{
    constexpr Qt::KeyboardModifiers considered = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((event->modifiers() & considered) == Qt::ControlModifier) {
        if (event->key() == Qt::Key_BracketLeft) {
            event->accept();
            agreementBackButtonClicked();
            return;
        }
        if (event->key() == Qt::Key_BracketRight) {
            event->accept();
            agreementForwardButtonClicked();
            return;
        }
    }
    WindowBase::keyPressEvent(event);
}

void InitializeInfoDownloadWindow::closeEvent(QCloseEvent* event)
{
    // Closed by the frame or Ctrl+W before an answer: the caller must still hear one,
    // or the program would stay without a window.
    finish(false);
    m_closed = true;
    WindowBase::closeEvent(event);
}

void InitializeInfoDownloadWindow::finish(bool accepted)
{
    if (auto completion = std::exchange(m_completion, nullptr))
        completion(accepted);
}
