#include "accountwindow/AccountListCellView.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "accountwindow/AccountListView.h"
#include "lib/Constants.h"
#include "lib/ImageManager.h"
#include "lib/StringManager.h"
#include "lib/view/DrawContext.h"

namespace {

QSizeF measured(const DrawContext& context, const QString& text)
{
    const QFontMetricsF metrics(context.attributes().font);
    return QSizeF(metrics.horizontalAdvance(text), metrics.size(Qt::TextSingleLine, text).height());
}

QString connectingText()
{
    return QString::fromStdString(
        StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::accountStateConnecting));
}

}  // namespace

AccountListCellView::Layout AccountListCellView::layout(const QSizeF& bounds, const QSizeF& imageSize, double buttonsLeft,
                                                        const QSizeF& stateTextSize, double kindNameHeight,
                                                        double displayNameHeight)
{
    const double width = bounds.width();
    const double m = buttonsLeft;
    Layout layout;
    layout.image = QRectF(2 * DRAW_MARGIN, (bounds.height() - imageSize.height()) / 2, imageSize.width(), imageSize.height());

    const double textLeft = 2 * DRAW_MARGIN + imageSize.width() + DRAW_MARGIN;
    const double textWidth = width - (imageSize.width() + 3 * DRAW_MARGIN);

    const double lw = stateTextSize.width();
    double lx = width - lw - 16;
    if (m < lx + lw)
        lx = m - lw;
    layout.stateText = QRectF(lx, 20, lw, stateTextSize.height());

    // The kind's name may run under shown buttons; the display name never does.
    layout.kindName = QRectF(textLeft, 20, textWidth - lw - 16, kindNameHeight);
    double dw = textWidth - 16;
    if (m < textLeft + dw)
        dw = m - textLeft;
    layout.displayName = QRectF(textLeft, 3, dw, displayNameHeight);
    return layout;
}

AccountListCellView::AccountListCellView() = default;

void AccountListCellView::set(AccountListView* tableView, std::shared_ptr<Account> account)
{
    m_tableView = tableView;
    m_account = std::move(account);
    removeHoverButtons();

    QPointer<AccountListView> list(tableView);
    const std::shared_ptr<Account> rowAccount = m_account;
    addHoverButton(ImageManager::namedImage("AccountRemoveButtonImage"), [list, rowAccount] {
        if (list)
            list->confirmRemove(rowAccount);
    });
    addHoverButton(ImageManager::namedImage("AccountEditButtonImage"), [list, rowAccount] {
        if (list && list->accessor() && rowAccount)
            list->accessor()->editAccount(rowAccount);
    });
    addHoverButton(ImageManager::namedImage("AccountConnectButtonImage"), [list, rowAccount] {
        if (list && list->accessor() && rowAccount)
            list->accessor()->openAccount(rowAccount);
    });
    update();
}

void AccountListCellView::clicked()
{
    if (m_tableView && m_account)
        m_tableView->selectAccount(*m_account);
}

void AccountListCellView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const bool selected = m_tableView && m_account && m_tableView->isAccountSelected(*m_account);
    fillBackground(painter, QRectF(event->rect()), selected);
    if (!m_account)
        return;

    const QColor textColor = cellTextColor();
    const DrawContext normal(textColor);
    const DrawContext large(textColor, normal.m_fontSize * 1.2);

    AccountListViewAccessor* accessor = m_tableView ? m_tableView->accessor() : nullptr;
    const bool connecting = accessor && accessor->accountState(*m_account) == AccountState::connecting;
    const QString stateText = connecting ? connectingText() + " " : QString();
    const QString kindName = QString::fromStdString(m_account->typeName());
    const QString displayName = QString::fromStdString(m_account->displayName());

    const QSizeF stateSize = measured(normal, stateText);
    const double height = this->height();
    const Layout parts = layout(QSizeF(size()), QSizeF(KIND_IMAGE_SIZE, KIND_IMAGE_SIZE), hoverButtonsFrame().left(),
                                QSizeF(std::ceil(stateSize.width() + 2), std::ceil(stateSize.height())),
                                std::ceil(measured(large, kindName).height()),
                                std::ceil(measured(normal, displayName).height()));

    drawImage(painter, m_account->image(), mirroredVertically(parts.image, height));
    normal.drawText(painter, drawnStateText(stateText), mirroredVertically(parts.stateText, height), DrawContext::Alignment::left);
    large.drawText(painter, kindName, mirroredVertically(parts.kindName, height), DrawContext::Alignment::left);
    normal.drawText(painter, displayName, mirroredVertically(parts.displayName, height), DrawContext::Alignment::left);
}
