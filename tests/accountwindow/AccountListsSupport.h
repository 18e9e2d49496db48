// Helpers of the account-list tests: recording owners, pointer events for the hover
// buttons, and reading what a cell painted.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account/AmazonS3Account.h"
#include "accountwindow/AccountListViewAccessor.h"
#include "accountwindow/NewAccountListViewAccessor.h"

namespace accountlists {

// The pointer enters or leaves a widget.
inline void enter(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent event(at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

inline void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// A click on a hover button: pressed at its centre, released there or outside it.
inline void clickButton(QAbstractButton* button, bool releaseInside = true)
{
    const QPoint centre = button->rect().center();
    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(button, Qt::LeftButton, {}, releaseInside ? centre : QPoint(-20, -20));
}

// What the widget paints itself, without its children (the hover buttons).
inline QImage paintedAlone(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, {}, {}, QWidget::DrawWindowBackground);
    return image;
}

// The pixels of the rectangle that differ from the background colour.
inline int inkIn(const QImage& image, const QRect& rect, const QColor& background)
{
    int ink = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixelColor(x, y).rgb() != background.rgb())
                ++ink;
    return ink;
}

inline std::shared_ptr<Account> makeAccount(const std::string& name)
{
    auto account = std::make_shared<AmazonS3Account>("ID-" + name);
    account->setAccountName(name);
    return account;
}

// An owner that records every call; it adopts a new order as the application does.
class RecordingAccountListOwner : public AccountListViewAccessor {
public:
    std::vector<std::shared_ptr<Account>> accounts() override
    {
        ++accountReads;
        return list;
    }
    AccountState accountState(const Account& account) override
    {
        const auto found = states.find(account.id());
        return found == states.end() ? AccountState::disconnected : found->second;
    }
    void openAccount(std::shared_ptr<Account> account) override { calls.push_back("open " + account->displayName()); }
    void editAccount(std::shared_ptr<Account> account) override { calls.push_back("edit " + account->displayName()); }
    void removeAccount(std::shared_ptr<Account> account) override
    {
        calls.push_back("remove " + account->displayName());
    }
    void confirmRemoveAccount(std::shared_ptr<Account> account, std::function<void(bool)> completion) override
    {
        calls.push_back("confirm " + account->displayName());
        completion(confirmAnswer);
    }
    void reorderAccounts(std::vector<std::shared_ptr<Account>> accounts) override
    {
        std::string names;
        for (const auto& account : accounts)
            names += account->displayName();
        calls.push_back("reorder " + names);
        list = std::move(accounts);
    }

    std::vector<std::shared_ptr<Account>> list;
    std::map<std::string, AccountState> states;
    bool confirmAnswer = true;
    std::vector<std::string> calls;
    int accountReads = 0;
};

class RecordingNewAccountOwner : public NewAccountListViewAccessor {
public:
    void beginCreateAccount(std::shared_ptr<AccountCreator> creator) override { begun.push_back(creator.get()); }
    std::vector<const AccountCreator*> begun;
};

}  // namespace accountlists
