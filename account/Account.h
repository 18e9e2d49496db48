// One configured storage account, and one account kind offered for a new account.
//
// The application shell owns every account (std::shared_ptr) and calls it on the main
// thread only; an edit form works on a copy made from the account's record. Accounts
// hold no reference to the shell and take no locks.
#pragma once

#include <QIcon>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "storage/StorageError.h"
#include "storage/StorageItem.h"

// A saved account record: every value a text, nothing nested.
using AccountConfig = std::map<std::string, std::string>;

// The connection state of an account, held by the shell, not by the account.
enum class AccountState : int {
    disconnected = 0,
    connecting = 1,
    connected = 2,
};

class AccountEditView;
class AccountEditViewAccessor;

class Account {
public:
    // Exactly one of the two is set. Runs once, on the main thread, after connect returned.
    using ConnectCompletion = std::function<void(std::shared_ptr<StorageItem>, std::optional<StorageError>)>;

    virtual ~Account() = default;

    virtual std::string id() const = 0;
    // The kind's name in the interface language.
    virtual std::string typeName() const = 0;
    // The nickname, or the kind's account name (user ID, access key ID) when it is empty.
    virtual std::string displayName() const = 0;
    virtual QIcon image() const = 0;
    virtual std::string initialPath() const = 0;
    // The stored pass-code text (AccountPassCode); none means no pass code.
    virtual std::optional<std::string> encodedPassCode() const = 0;
    // Takes over every setting of `account`, the edited copy of this account, but its id.
    virtual void applyConfig(const Account& account) = 0;
    // The saved record.
    virtual AccountConfig config() const = 0;
    // The kind's form, editing a copy of this account; handed to the account window.
    virtual std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual void configDidUpdate() = 0;
    // Deletes whatever the account keeps outside its record.
    virtual void removeData() = 0;
    // Builds a root storage item and lists its top level. `forInternal` is true when the
    // history works on the storage on its own, false for a storage window.
    virtual void connect(bool forInternal, ConnectCompletion completion) = 0;
    // The last storage window closed; `rootItem` is what a connect for a window gave.
    virtual void close(const std::shared_ptr<StorageItem>& rootItem) = 0;

protected:
    Account() = default;
    Account(const Account&) = default;
    Account& operator=(const Account&) = default;
};

class AccountCreator {
public:
    virtual ~AccountCreator() = default;

    virtual std::string typeName() const = 0;
    virtual QIcon image() const = 0;
    // The kind's empty form for a new account.
    virtual std::unique_ptr<AccountEditView> makeEditView(AccountEditViewAccessor* accessor) const = 0;

protected:
    AccountCreator() = default;
};
