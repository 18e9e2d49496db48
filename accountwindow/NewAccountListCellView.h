// One row of the new-account list: the kind's image and name, and one hover button,
// the add button, that hands the row's creator to the list's owner.
//
// Made and reused by its NewAccountListView, which fills it with set(); it keeps the
// list weakly. Main thread only.
#pragma once

#include <QPointer>
#include <memory>

#include "account/Account.h"
#include "accountwindow/AccountCellViewBase.h"

class NewAccountListView;

class NewAccountListCellView : public AccountCellViewBase {
public:
    // Where a row puts its parts, y measured up from its bottom edge.
    struct Layout {
        QRectF image;
        QRectF name;
    };

    // The parts of a row of `bounds` for an image of `imageSize` and a name
    // `nameHeight` high in the row's large style. The name's width leaves the add
    // button out of account: the shown button may cover a long name's end.
    static Layout layout(const QSizeF& bounds, const QSizeF& imageSize, double nameHeight);

    NewAccountListCellView();

    // Gives the row its list and creator and makes its add button afresh.
    void set(NewAccountListView* tableView, std::shared_ptr<AccountCreator> creator);
    NewAccountListView* tableView() const { return m_tableView; }
    const std::shared_ptr<AccountCreator>& creator() const { return m_creator; }

    // Selects the row before its button acts.
    void clicked() override;
    // The add button's handler: the row's creator, as the row shows it now, to the owner.
    void addButtonClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<NewAccountListView> m_tableView;
    std::shared_ptr<AccountCreator> m_creator;
};
