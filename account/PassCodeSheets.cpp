// The two pass-code sheets.
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "account/AccountFormControls.h"
#include "account/AccountTexts.h"
#include "account/PassCodeEditViewController.h"
#include "account/PassCodeInputViewController.h"

namespace {

using accountform::named;

// Both sheets make their pass-code entry fields here, so the edit sheet's two fields and the input
// sheet's one are built the same way.
QLineEdit* passCodeField(QWidget* parent, const char* name)
{
    return accountform::field(parent, name, true);
}

// Buttons in one row at the bottom, right-aligned.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    // The leading stretch pushes the buttons right, and they keep the order given, so the last one
    // listed (OK in both sheets) sits rightmost.
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* button : buttons)
        row->addWidget(button);
    return row;
}

// Canonical composition: "e" followed by a combining acute accent becomes the single "é", so both
// spellings of one entry compare equal.
QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

}  // namespace

PassCodeEditViewController::PassCodeEditViewController(Completion completion)
    : titleLabel(named(new QLabel(this), "titleLabel"))
    , passCodeLabel0(named(new QLabel(this), "passCodeLabel0"))
    , passCodeLabel1(named(new QLabel(this), "passCodeLabel1"))
    , passCodeText0(passCodeField(this, "passCodeText0"))
    , passCodeText1(passCodeField(this, "passCodeText1"))
    , noUsePassCodeButton(named(new QPushButton(this), "noUsePassCodeButton"))
    , okButton(named(new QPushButton(this), "okButton"))
    , cancelButton(named(new QPushButton(this), "cancelButton"))
    , m_completion(std::move(completion))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addWidget(passCodeLabel0);
    layout->addWidget(passCodeText0);
    layout->addWidget(passCodeLabel1);
    layout->addWidget(passCodeText1);
    layout->addLayout(buttonRow({noUsePassCodeButton, cancelButton, okButton}));

    titleLabel->setText(accountText(StringID::accountEditPassCodeEditTitle));
    passCodeLabel0->setText(accountText(StringID::accountEditPassCodeTitle0));
    passCodeLabel1->setText(accountText(StringID::accountEditPassCodeTitle1));
    noUsePassCodeButton->setText(accountText(StringID::accountEditNoUsePassCodeButtonTitle));
    okButton->setText(accountText(StringID::okButtonTitle));
    cancelButton->setText(accountText(StringID::cancelButtonTitle));

    // OK is re-checked on every edit in either field, and the call at the end sets its starting
    // state: disabled until both fields hold text.
    connect(passCodeText0, &QLineEdit::textEdited, this, [this] { updateOKButton(); });
    connect(passCodeText1, &QLineEdit::textEdited, this, [this] { updateOKButton(); });
    connect(okButton, &QPushButton::clicked, this, [this] { okButtonClicked(); });
    // An empty string, not none, tells the completion to remove the pass code; Cancel on the next
    // line sends none.
    connect(noUsePassCodeButton, &QPushButton::clicked, this, [this] { finish(std::string()); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    updateOKButton();
}

void PassCodeEditViewController::updateOKButton()
{
    okButton->setEnabled(!passCodeText0->text().isEmpty() && !passCodeText1->text().isEmpty());
}

void PassCodeEditViewController::okButtonClicked()
{
    // Canonically equal entries match; nothing is trimmed or case-folded.
    if (nfc(passCodeText0->text()) != nfc(passCodeText1->text())) {
        showAlertSheet(accountText(StringID::errorMessageMismatchPassCode), QString());
        return;
    }
    // The first field's text is handed over as typed (UTF-8 from toStdString), not its NFC form;
    // the mismatch alert above leaves the sheet open for another try.
    finish(passCodeText0->text().toStdString());
}

void PassCodeEditViewController::finish(std::optional<std::string> passCode)
{
    if (m_closed)
        return;
    // The completion is moved into a local and the member cleared explicitly, because a moved-from
    // std::function is valid but unspecified.
    const Completion completion = std::move(m_completion);
    m_completion = nullptr;
    completion(std::move(passCode));
    dismiss();
}

void PassCodeEditViewController::closeEvent(QCloseEvent* event)
{
    // Closed by the window, not by a button: the same as Cancel.
    if (!m_closed) {
        const Completion completion = std::move(m_completion);
        m_completion = nullptr;
        m_closed = true;
        completion(std::nullopt);
    }
    ViewControllerBase::closeEvent(event);
}

PassCodeInputViewController::PassCodeInputViewController(Completion completion, CloseHandler closeHandler)
    : titleLabel(named(new QLabel(this), "titleLabel"))
    , passCodeLabel(named(new QLabel(this), "passCodeLabel"))
    , passCodeText(passCodeField(this, "passCodeText"))
    , okButton(named(new QPushButton(this), "okButton"))
    , cancelButton(named(new QPushButton(this), "cancelButton"))
    , m_completion(std::move(completion))
    , m_closeHandler(std::move(closeHandler))
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addWidget(passCodeLabel);
    layout->addWidget(passCodeText);
    layout->addLayout(buttonRow({cancelButton, okButton}));

    titleLabel->setText(accountText(StringID::accountEditPassCodeInputTitle));
    passCodeLabel->setText(accountText(StringID::accountEditPassCodeTitle0));
    okButton->setText(accountText(StringID::okButtonTitle));
    cancelButton->setText(accountText(StringID::cancelButtonTitle));

    // One check serves both the edit signal and the starting state: OK is enabled only while the
    // field holds text.
    const auto updateOKButton = [this] { okButton->setEnabled(!passCodeText->text().isEmpty()); };
    connect(passCodeText, &QLineEdit::textEdited, this, updateOKButton);
    connect(okButton, &QPushButton::clicked, this, [this] { okButtonClicked(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
    updateOKButton();
}

void PassCodeInputViewController::okButtonClicked()
{
    if (m_closed)
        return;
    // The owner's check decides: true closes the sheet as accepted, false keeps it open with an
    // alert so the user can enter the code again.
    if (m_completion(passCodeText->text().toStdString()))
        closeSheet(true);
    else
        showAlertSheet(accountText(StringID::errorMessageInvalidPassCode), QString());
}

void PassCodeInputViewController::cancelButtonClicked()
{
    // The owner may refuse Cancel too; the sheet then stays open, with no alert.
    if (!m_closed && m_completion(std::nullopt))
        closeSheet(false);
}

void PassCodeInputViewController::closeSheet(bool accepted)
{
    // The handler is taken out before dismiss() and run only after it, so it sees the sheet
    // already dismissed and this object cannot run it a second time.
    const CloseHandler closeHandler = std::move(m_closeHandler);
    m_closeHandler = nullptr;
    dismiss();
    if (closeHandler)
        closeHandler(accepted);
}

void PassCodeInputViewController::closeEvent(QCloseEvent* event)
{
    if (!m_closed) {
        if (!m_completion(std::nullopt)) {
            // Ignoring the event keeps the window open when the owner refuses.
            event->ignore();
            return;
        }
        // Answered like Cancel; the handler runs once the close went through.
        m_closed = true;
        // The handler is moved into a queued call on the application object, so it runs after this
        // close event has been handled; the lambda holds no pointer to the sheet, which deletes
        // itself once it closes.
        QMetaObject::invokeMethod(
            qApp,
            [handler = std::move(m_closeHandler)] {
                if (handler)
                    handler(false);
            },
            Qt::QueuedConnection);
        m_closeHandler = nullptr;
    }
    ViewControllerBase::closeEvent(event);
}
