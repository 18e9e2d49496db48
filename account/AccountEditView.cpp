/*
 * Builds account forms by name and carries the logic they share: enabling controls, the pass-code
 * sheet, and saving through the accessor. The registry maps form names to factories; load turns a
 * name into a typed form and setUp records the accessor and edit flags. OK runs commit, which asks
 * the form for its written account, marks the form as connecting, and hands the account to the
 * accessor, whose later answer comes back through connectDidFinish.
 */
#include "account/AccountEditView.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <map>

#include "account/AccountPassCode.h"
#include "account/PassCodeEditViewController.h"
#include "account/AmazonS3AccountEditView.h"
#include "account/AmazonS3CompatibleAccountEditView.h"
#include "account/VellumcrateAccountEditView.h"
#include "account/ZephraAccountEditView.h"

namespace {

template <class Form>
std::pair<const QString, AccountEditView::Factory> entry(const char* name)
{
    // Each factory makes a parentless form with new; ownership passes to the unique_ptr at once.
    return {QString(name), [] { return std::unique_ptr<AccountEditView>(new Form); }};
}

std::map<QString, AccountEditView::Factory>& registry()
{
    // A function-local static, built on first use, so registerForm and make always see the
    // built-in entries whatever the order of static initialisation.
    static std::map<QString, AccountEditView::Factory> forms{
        entry<AmazonS3AccountEditView>(AmazonS3AccountEditView::NIB_NAME),
        entry<AmazonS3CompatibleAccountEditView>(AmazonS3CompatibleAccountEditView::NIB_NAME),
        entry<VellumcrateAccountEditView>(VellumcrateAccountEditView::NIB_NAME),
        entry<ZephraAccountEditView>(ZephraAccountEditView::NIB_NAME),
        entry<DropboxAccountEditView>(DropboxAccountEditView::NIB_NAME),
        entry<GoogleDriveAccountEditView>(GoogleDriveAccountEditView::NIB_NAME),
    };
    return forms;
}

}  // namespace

void AccountEditView::registerForm(const QString& name, Factory factory)
{
    registry()[name] = std::move(factory);
}

std::unique_ptr<AccountEditView> AccountEditView::make(const QString& name)
{
    const auto found = registry().find(name);
    // An unknown name gives null; load passes that on and loadOrStop turns it into a fatal stop.
    return found == registry().end() ? nullptr : found->second();
}

void AccountEditView::stopForMissingForm(const QString& name)
{
    qFatal("the account form \"%s\" does not exist", qPrintable(name));
}

AccountEditView::AccountEditView(QWidget* parent) : QWidget(parent) {}

void AccountEditView::setUp(AccountEditViewAccessor* accessor, const Account* account)
{
    m_accessor = accessor;
    m_editMode = account != nullptr;
    // Fixed for the form's life: connecting later changes nothing.
    m_editConnectedAccount = account && accessor && accessor->isAccountConnected(*account);
}

AccountEditViewAccessor& AccountEditView::accessor() const
{
    // Every accessor use passes here, so a form used before setUp stops the program instead of
    // dereferencing null.
    if (!m_accessor)
        qFatal("an account form is used before it was loaded");
    return *m_accessor;
}

void AccountEditView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from reaching the parent widgets.
    event->accept();
}

void AccountEditView::watch(QLineEdit* field)
{
    // textEdited fires only for user typing, not for setText, so filling the fields from an
    // account does not re-run this.
    connect(field, &QLineEdit::textEdited, this, [this] { updateControls(); });
}

void AccountEditView::setUpButtons(QPushButton* passCodeButton, QPushButton* okButton)
{
    connect(passCodeButton, &QPushButton::clicked, this, [this] { passCodeButtonClicked(); });
    connect(okButton, &QPushButton::clicked, this, [this] { okButtonClicked(); });
    m_groups.okButton = okButton;
}

void AccountEditView::updateControls()
{
    // Example: while saving, every grouped control is off; when editing a connected account and
    // not saving, connection controls stay off while options and OK follow their own rules.
    for (QWidget* control : m_groups.connection)
        control->setEnabled(!m_isConnecting && !m_editConnectedAccount);
    for (QWidget* control : m_groups.options)
        control->setEnabled(!m_isConnecting);
    if (m_groups.okButton) {
        bool filled = true;
        // A field holding only blanks is not empty here, so it counts as filled.
        for (const QLineEdit* field : m_groups.required)
            filled = filled && !field->text().isEmpty();
        m_groups.okButton->setEnabled(!m_isConnecting && filled);
    }
}

void AccountEditView::passCodeButtonClicked()
{
    const std::shared_ptr<AccountBase> account = makeAccount();
    // A form without an account has no pass code to edit.
    if (!account)
        return;
    // The lambda keeps the working account alive until the sheet answers; Cancel gives none and
    // leaves the stored pass-code text as it was.
    editPassCode(account, [account](std::optional<std::string> encoded) {
        if (encoded)
            account->setEncodedPassCode(std::move(*encoded));
    });
}

void AccountEditView::editPassCode(const std::shared_ptr<AccountBase>& account,
    std::function<void(std::optional<std::string>)> completion)
{
    auto* sheet = new PassCodeEditViewController(
        [account, completion = std::move(completion)](std::optional<std::string> passCode) {
            if (!passCode)
                completion(std::nullopt);
            else
                completion(AccountPassCode::encode(*passCode, *account));
        });
    accessor().presentSheet(sheet);
}

void AccountEditView::commit()
{
    const bool editMode = m_editMode;
    const std::shared_ptr<AccountBase> account = makeAccount();
    // Nothing changes when the form has no account or refuses it; the refusing form has already
    // told the user.
    if (!account || !acceptsCommit(*account))
        return;
    // Set before the accessor call so the controls are disabled for the whole wait.
    m_isConnecting = true;
    updateControls();
    // The account window may drop the form before the answer comes.
    auto completion = [form = QPointer<AccountEditView>(this)](bool success) {
        if (form)
            form->connectDidFinish(success);
    };
    // The flag captured before makeAccount picks update for an edited account and add for a new
    // one.
    if (editMode)
        accessor().updateAccount(account, std::move(completion));
    else
        accessor().addAccount(account, std::move(completion));
}

void AccountEditView::connectDidFinish(bool success)
{
    m_isConnecting = false;
    // On success the account window leaves the form and may delete it, so nothing touches the form
    // after this call.
    if (success)
        accessor().editDidFinish(this);
    else
        updateControls();
}

void AccountEditView::showConnectedAccountAlert()
{
    accessor().showAlert(StringID::alertConnectedAccount);
}

AccountEditScrollView::AccountEditScrollView(QWidget* parent) : QScrollArea(parent) {}

void AccountEditScrollView::mousePressEvent(QMouseEvent* event)
{
    // Same as the form: a press on the scroll view's background stops here.
    event->accept();
}
