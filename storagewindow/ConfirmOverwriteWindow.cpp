/*
 * Builds the overwrite question window, fills its texts for one item, and makes every way it ends
 * call the stored answer once. A click goes through buttonClicked, then answer, then close. Any
 * other close goes through closeEvent, which answers abort. A destroyed window that never answered
 * answers abort as well. m_answered blocks a second answer, and m_closed keeps the delegate from
 * hearing more than one close.
 */
#include "storagewindow/ConfirmOverwriteWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "lib/StringManager.h"
#include "lib/view/Window.h"

namespace {

std::string localizedText(StringID id, const StringManager::Replacements& replacements = {})
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), id, replacements);
}

QString localized(StringID id) { return QString::fromStdString(localizedText(id)); }

// Registers the factory during static initialisation, so the registry knows the window whenever
// this unit is linked in.
const bool registered = (ConfirmOverwriteWindow::registerWindow(), true);

}  // namespace

void ConfirmOverwriteWindow::registerWindow()
{
    // The factory ignores its argument and makes a window with no parent.
    Window::registerWindow(QString::fromLatin1(WINDOW_NAME),
                           [](QObject*) { return std::make_unique<ConfirmOverwriteWindow>(); });
}

ConfirmOverwriteWindow::ConfirmOverwriteWindow(QWidget* parent)
    : WindowBase(parent, Qt::Window)
    , m_messageLabel(new QLabel)
    , m_doNotConfirmCheckButton(new QCheckBox)
    , m_bothButton(new QPushButton)
    , m_abortButton(new QPushButton)
    , m_overwriteButton(new QPushButton)
{
    (void)registered;
    setWindowModality(Qt::NonModal);
    // Plain text, so an item name containing markup characters shows literally.
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_bothButton->setAutoDefault(false);
    m_abortButton->setAutoDefault(false);
    // Enter presses Overwrite. The other buttons never take the default when they get focus.
    m_overwriteButton->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_doNotConfirmCheckButton);
    buttons->addStretch(1);
    buttons->addWidget(m_bothButton);
    buttons->addWidget(m_abortButton);
    buttons->addWidget(m_overwriteButton);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_messageLabel);
    layout->addLayout(buttons);
    setCentralWidget(central);

    connect(m_bothButton, &QPushButton::clicked, this, [this] { buttonClicked(OverwriteConfirmResult::both); });
    connect(m_abortButton, &QPushButton::clicked, this, [this] { buttonClicked(OverwriteConfirmResult::abort); });
    connect(m_overwriteButton, &QPushButton::clicked, this, [this] { buttonClicked(OverwriteConfirmResult::overwrite); });
}

ConfirmOverwriteWindow::~ConfirmOverwriteWindow()
{
    // A window that goes without closing still must not leave its copy waiting.
    if (!m_answered)
        answer(OverwriteConfirmResult::abort);
}

void ConfirmOverwriteWindow::setUp(std::weak_ptr<ConfirmOverwriteWindowDelegate> delegate, const QString& itemName,
                                   Confirmed confirmed)
{
    m_delegate = std::move(delegate);
    m_itemName = itemName;
    m_confirmed = std::move(confirmed);
    // No caller can offer keeping both.
    m_bothButton->hide();
    // Reset, so a reused window does not carry the previous choice.
    m_doNotConfirmCheckButton->setChecked(false);

    setWindowTitle(QString());
    m_messageLabel->setText(QString::fromStdString(
        localizedText(StringID::confirmOverwriteMessage, {{"@TARGET", m_itemName.toStdString()}})));
    m_doNotConfirmCheckButton->setText(localized(StringID::confirmOverwriteDoNotConfirmButtonTitle));
    m_bothButton->setText(localized(StringID::confirmOverwriteBothButtonTitle));
    m_abortButton->setText(localized(StringID::confirmOverwriteAbortButtonTitle));
    m_overwriteButton->setText(localized(StringID::confirmOverwriteOverwriteButtonTitle));
    // Run after all texts are set, so the window fits them.
    adjustSize();
}

// Only a full check counts; a partial state reads as asking again.
bool ConfirmOverwriteWindow::doNotConfirm() const { return m_doNotConfirmCheckButton->checkState() == Qt::Checked; }

void ConfirmOverwriteWindow::answer(OverwriteConfirmResult result)
{
    // Set before the callback, so if the callback closes this window, closeEvent sees it answered
    // and sends no abort.
    m_answered = true;
    // Taken out first: the answer may close this window.
    const Confirmed confirmed = std::exchange(m_confirmed, nullptr);
    if (confirmed)
        confirmed(result, doNotConfirm());
}

void ConfirmOverwriteWindow::buttonClicked(OverwriteConfirmResult result)
{
    // A second click, or a click after another answer, is ignored.
    if (m_answered)
        return;
    // Recorded, so closeEvent knows a button already decided.
    m_result = result;
    answer(result);
    // Triggers closeEvent, which only tells the delegate, because the answer is already given.
    close();
}

void ConfirmOverwriteWindow::closeEvent(QCloseEvent* event)
{
    WindowBase::closeEvent(event);
    // A repeated close event neither answers again nor tells the delegate twice.
    if (m_closed)
        return;
    m_closed = true;
    // Closed some other way with no answer yet, so the copy hears abort.
    if (!m_result && !m_answered)
        answer(OverwriteConfirmResult::abort);
    // The delegate is held weakly and is skipped once it is gone.
    if (const auto delegate = m_delegate.lock())
        delegate->confirmOverwriteWindowWillClose(*this);
}
