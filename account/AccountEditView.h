// The base of the account forms, built in code, and the scroll view that shows them.
//
// A form is made by name from a registry (the names "ZephraAccountEditView" and the
// like), then told its accessor and whether it edits an account. A form with an
// account works on its own copy, m_account, and hands it to the accessor on OK; the
// stored account changes only through the accessor.
//
// Ownership: makeNew and makeEdit hand the form to the account window, which embeds
// it and deletes it when it leaves the form. The accessor outlives the form. Main
// thread only.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/AccountBase.h"
#include "account/AccountEditViewAccessor.h"

class QLineEdit;
class QPushButton;

class AccountEditView : public QWidget {
    Q_OBJECT
public:
    // Builds one form with its controls, texts and enabled states.
    using Factory = std::function<std::unique_ptr<AccountEditView>()>;

    // Registers (or replaces) the factory of a form name.
    static void registerForm(const QString& name, Factory factory);

    // The form of that name when it is a Form, with the accessor and flags set; none
    // for an unknown name or another class. `account` is the account to edit, if any.
    template <class Form>
    static std::unique_ptr<Form> load(const QString& name, AccountEditViewAccessor* accessor, const Account* account)
    {
        std::unique_ptr<AccountEditView> made = make(name);
        auto* form = dynamic_cast<Form*>(made.get());
        if (!form)
            return nullptr;
        made.release();
        form->setUp(accessor, account);
        return std::unique_ptr<Form>(form);
    }

    // Sets every text from its key in the interface language; entered values stay.
    virtual void updateTexts() {}
    // Enables the controls by their groups (see ControlGroups).
    virtual void updateControls();
    // Gives the focus to the form's first field.
    virtual void becomeFirstResponder() {}

    // Runs the pass-code edit sheet; the completion gets the stored pass-code text for
    // `account` (the no-pass-code value for "no pass code"), or none for Cancel.
    void editPassCode(const std::shared_ptr<AccountBase>& account,
        std::function<void(std::optional<std::string>)> completion);
    // The accessor's answer to OK.
    void connectDidFinish(bool success);
    void showConnectedAccountAlert();

    bool editMode() const { return m_editMode; }
    bool editConnectedAccount() const { return m_editConnectedAccount; }
    bool isConnecting() const { return m_isConnecting; }

protected:
    // The enabling groups of a form with an account. Controls in none of them are
    // never touched and stay enabled.
    struct ControlGroups {
        // Endpoint, region and credentials: only while not saving and not connected.
        QList<QWidget*> connection;
        // Name, pass-code button and options: only while not saving.
        QList<QWidget*> options;
        // OK: while not saving and every required field holds text (blanks count).
        QPushButton* okButton = nullptr;
        QList<QLineEdit*> required;
    };

    explicit AccountEditView(QWidget* parent = nullptr);

    // A press on the background goes no further.
    void mousePressEvent(QMouseEvent* event) override;

    // Writes the controls into the working account and answers it; null for a form
    // without an account. Never touches the pass-code text.
    virtual std::shared_ptr<AccountBase> makeAccount() { return nullptr; }

    // Field edits by the user re-run updateControls.
    void watch(QLineEdit* field);
    // Wires the pass-code and OK buttons to their actions; OK joins its group.
    void setUpButtons(QPushButton* passCodeButton, QPushButton* okButton);
    // A last check of the account makeAccount wrote, before OK hands it on; a form
    // that refuses tells the user itself.
    virtual bool acceptsCommit(const AccountBase&) { return true; }
    void passCodeButtonClicked();
    void okButtonClicked() { commit(); }
    void commit();

    // makeNew and makeEdit of a form with an account; a missing form stops the program.
    // The form keeps its working account in m_account and shows it with showAccount.
    template <class Form, class Kind>
    static std::unique_ptr<Form> makeNewForm(const QString& name, AccountEditViewAccessor* accessor)
    {
        std::unique_ptr<Form> form = loadOrStop<Form>(name, accessor, nullptr);
        form->m_account = std::make_shared<Kind>(AccountBase::makeID());
        return form;
    }
    template <class Form, class Kind>
    static std::unique_ptr<Form> makeEditForm(const QString& name, const Account& account,
        AccountEditViewAccessor* accessor)
    {
        std::unique_ptr<Form> form = loadOrStop<Form>(name, accessor, &account);
        // A copy: nothing the form does reaches the stored account but through OK.
        form->m_account = std::make_shared<Kind>(account.config());
        form->showAccount(*form->m_account);
        return form;
    }
    template <class Form>
    static std::unique_ptr<Form> loadOrStop(const QString& name, AccountEditViewAccessor* accessor,
        const Account* account)
    {
        std::unique_ptr<Form> form = load<Form>(name, accessor, account);
        if (!form)
            stopForMissingForm(name);
        return form;
    }

    AccountEditViewAccessor& accessor() const;

    ControlGroups m_groups;
    AccountEditViewAccessor* m_accessor = nullptr;
    bool m_editMode = false;
    bool m_editConnectedAccount = false;
    bool m_isConnecting = false;

private:
    static std::unique_ptr<AccountEditView> make(const QString& name);
    [[noreturn]] static void stopForMissingForm(const QString& name);
    void setUp(AccountEditViewAccessor* accessor, const Account* account);
};

// The forms of Dropbox and Google Drive: nothing to enter, nothing to save.
class DropboxAccountEditView final : public AccountEditView {
public:
    static constexpr const char* NIB_NAME = "DropboxAccountEditView";

    static std::unique_ptr<DropboxAccountEditView> make(AccountEditViewAccessor* accessor)
    {
        return loadOrStop<DropboxAccountEditView>(NIB_NAME, accessor, nullptr);
    }
};

class GoogleDriveAccountEditView final : public AccountEditView {
public:
    static constexpr const char* NIB_NAME = "GoogleDriveAccountEditView";

    static std::unique_ptr<GoogleDriveAccountEditView> make(AccountEditViewAccessor* accessor)
    {
        return loadOrStop<GoogleDriveAccountEditView>(NIB_NAME, accessor, nullptr);
    }
};

// The scroll view around the forms; presses on its background go no further.
class AccountEditScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit AccountEditScrollView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
