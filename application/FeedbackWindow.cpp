#include "application/FeedbackWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/SheetAlert.h"
#include "lib/view/ViewUtil.h"
#include "lib/view/Window.h"
#include "vellumcrate/VellumcrateSendFeedbackRequest.h"

namespace {

constexpr int MESSAGE_MIN_WIDTH = 360;
constexpr int MESSAGE_MIN_HEIGHT = 160;

QString text(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

}  // namespace

FeedbackWindow::FeedbackWindow(QWidget* parent) : WindowBase(parent)
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);

    descriptionLabel = new QLabel(central);
    descriptionLabel->setTextFormat(Qt::PlainText);
    descriptionLabel->setWordWrap(true);
    column->addWidget(descriptionLabel);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    nameLabel = new QLabel(central);
    nameText = new QLineEdit(central);
    messageLabel = new QLabel(central);
    messageText = new QPlainTextEdit(central);
    messageText->setTabChangesFocus(true);
    messageText->setMinimumSize(MESSAGE_MIN_WIDTH, MESSAGE_MIN_HEIGHT);
    for (QLabel* label : {nameLabel, messageLabel}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    }
    nameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(nameText, 0, 1);
    grid->addWidget(messageLabel, 1, 0);
    grid->addWidget(messageText, 1, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid, 1);

    auto* buttons = new QHBoxLayout;
    progressIndicator = new QProgressBar(central);
    // A busy bar: it moves for as long as it is shown.
    progressIndicator->setRange(0, 0);
    progressIndicator->setTextVisible(false);
    progressIndicator->setMaximumWidth(120);
    cancelButton = new QPushButton(central);
    sendButton = new QPushButton(central);
    for (QPushButton* button : {cancelButton, sendButton})
        button->setAutoDefault(false);
    buttons->addWidget(progressIndicator);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(sendButton);
    column->addLayout(buttons);
    setTabOrder(nameText, messageText);
    setTabOrder(messageText, cancelButton);
    setTabOrder(cancelButton, sendButton);

    connect(nameText, &QLineEdit::textChanged, this, &FeedbackWindow::updateControls);
    connect(messageText, &QPlainTextEdit::textChanged, this, &FeedbackWindow::updateControls);
    connect(sendButton, &QPushButton::clicked, this, &FeedbackWindow::sendButtonClicked);
    connect(cancelButton, &QPushButton::clicked, this, &FeedbackWindow::cancelButtonClicked);
    updateControls();
}

FeedbackWindow::~FeedbackWindow() = default;

void FeedbackWindow::registerWindow()
{
    Window::registerWindow(QString::fromLatin1(WINDOW_NAME), [](QObject*) { return std::make_unique<FeedbackWindow>(); });
}

void FeedbackWindow::setUp(QWidget* parentWindow, std::function<void()> closeHandler)
{
    m_closeHandler = std::move(closeHandler);
    auto& defaults = standardUserDefaults();
    nameText->setText(QString::fromStdString(defaults.string(DEFAULTS_KEY_FEEDBACKNAME).value_or("")));
    messageText->setPlainText(QString::fromStdString(defaults.string(DEFAULTS_KEY_FEEDBACKMESSAGE).value_or("")));
    updateTexts();
    updateControls();
    adjustSize();
    ViewUtil::placeLeftOf(this, parentWindow);
}

void FeedbackWindow::updateTexts()
{
    setWindowTitle(text(StringID::feedbackTitle));
    descriptionLabel->setText(text(StringID::feedbackDescription));
    nameLabel->setText(text(StringID::feedbackNameTitle));
    messageLabel->setText(text(StringID::feedbackMessageTitle));
    sendButton->setText(text(StringID::feedbackSendButtonTitle));
    cancelButton->setText(text(StringID::cancelButtonTitle));
}

void FeedbackWindow::updateControls()
{
    const bool sending = isSending();
    nameText->setEnabled(!sending);
    messageText->setEnabled(!sending);
    // Any character counts, spaces included.
    sendButton->setEnabled(!sending && !nameText->text().isEmpty() && !messageText->document()->isEmpty());
    progressIndicator->setVisible(sending);
}

void FeedbackWindow::sendButtonClicked()
{
    if (!isSending() && sendButton->isEnabled())
        send();
}

void FeedbackWindow::send()
{
    const std::string feedback = nameText->text().toStdString() + ":" + messageText->toPlainText().toStdString();
    auto request = std::make_shared<VellumcrateSendFeedbackRequest>(feedback);
    m_sendFeedbackRequest = request;
    const VellumcrateSendFeedbackRequest* sent = request.get();
    request->execute([self = QPointer<FeedbackWindow>(this), sent](std::optional<StorageError> error) {
        // A window that closed, or moved on to another send, takes no answer.
        if (self && !self->m_closed && self->m_sendFeedbackRequest.get() == sent)
            self->sendDidFinish(error);
    });
    updateControls();
}

void FeedbackWindow::sendDidFinish(const std::optional<StorageError>& error)
{
    m_sendFeedbackRequest.reset();
    updateControls();
    if (error) {
        m_failed = true;
        error->showAlertSheet(this);
        return;
    }
    m_failed = false;
    QMessageBox* box = sheetalert::make(this, text(StringID::notifySendedFeedback), QString());
    connect(box, &QDialog::finished, this, [this](int) {
        // After the sheet has gone.
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    });
    box->open();
}

void FeedbackWindow::cancelButtonClicked()
{
    if (const auto request = std::exchange(m_sendFeedbackRequest, nullptr))
        request->cancel();
    close();
}

void FeedbackWindow::closeEvent(QCloseEvent* event)
{
    WindowBase::closeEvent(event);
    if (event->isAccepted() && !m_closed) {
        m_closed = true;
        windowWillClose();
    }
}

void FeedbackWindow::windowWillClose()
{
    if (auto handler = std::exchange(m_closeHandler, nullptr))
        handler();
    auto& defaults = standardUserDefaults();
    if (m_failed) {
        defaults.set(DEFAULTS_KEY_FEEDBACKNAME, nameText->text().toStdString());
        defaults.set(DEFAULTS_KEY_FEEDBACKMESSAGE, messageText->toPlainText().toStdString());
    } else {
        defaults.remove(DEFAULTS_KEY_FEEDBACKNAME);
        defaults.remove(DEFAULTS_KEY_FEEDBACKMESSAGE);
    }
}
