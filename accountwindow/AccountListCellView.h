// One row of the account list: the kind's image, the kind's name above the account's
// display name, the connecting text at the upper line's right end while the account
// connects, and three hover buttons: remove, edit and open (rightmost). The row asks
// for the account's names and state at every paint, so a redraw shows them current.
//
// Made and reused by its AccountListView, which fills it with set(); it keeps the
// list weakly and the account strongly. Main thread only.
#pragma once

#include <QPointer>
#include <memory>

#include "account/Account.h"
#include "accountwindow/AccountCellViewBase.h"

class AccountListView;

class AccountListCellView : public AccountCellViewBase {
public:
    // Where a row puts its parts, y measured up from its bottom edge.
    struct Layout {
        QRectF image;
        QRectF stateText;
        QRectF kindName;
        QRectF displayName;
    };

    // The parts of a row of `bounds` for an image of `imageSize`, with the hover
    // buttons' left edge at `buttonsLeft` (the width while they are hidden); the state
    // text's box is `stateTextSize` (width: its measured width + 2, rounded up), the
    // names' heights are measured in their styles.
    static Layout layout(const QSizeF& bounds, const QSizeF& imageSize, double buttonsLeft, const QSizeF& stateTextSize,
                         double kindNameHeight, double displayNameHeight);

    // The state text as drawn: the trailing space that keeps it off its neighbour
    // would count against its box (measured with the space) and shorten the text.
    static QString drawnStateText(const QString& stateText) { return stateText.trimmed(); }

    AccountListCellView();

    // Gives the row its list and account and makes its three buttons afresh.
    void set(AccountListView* tableView, std::shared_ptr<Account> account);
    AccountListView* tableView() const { return m_tableView; }
    const std::shared_ptr<Account>& account() const { return m_account; }

    // Selects the row before its button acts.
    void clicked() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<AccountListView> m_tableView;
    std::shared_ptr<Account> m_account;
};
