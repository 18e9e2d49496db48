// The owner's side of the history list and its rows: the entries to show and what the
// user does with them. The account window controller implements it; the list calls it
// on the main thread and reads the entries again at every use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "account/Account.h"
#include "accountwindow/History.h"

class HistoryListViewAccessor {
public:
    virtual ~HistoryListViewAccessor() = default;

    // All entries in display order, newest first.
    virtual std::vector<std::shared_ptr<History>> histories() = 0;
    // Ask the user, then remove the entries with these identifiers (History::id()); the
    // rows go when the store reports the removal.
    virtual void removeHistories(const std::vector<std::string>& ids) = 0;
    // The account with that identifier; none when no account has it.
    virtual std::shared_ptr<Account> accountOfHistory(const std::string& accountID) = 0;
    virtual void openHistory(std::shared_ptr<History> history) = 0;

protected:
    HistoryListViewAccessor() = default;
};
