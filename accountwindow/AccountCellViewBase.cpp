#include "accountwindow/AccountCellViewBase.h"

#include <QEnterEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QUuid>
#include <algorithm>

#include "lib/Constants.h"

AccountCellViewBase::HoverButton::HoverButton(AccountCellViewBase* cell) : QToolButton(cell), cellView(cell)
{
    // The table keeps the keyboard focus; a button never takes it.
    setFocusPolicy(Qt::NoFocus);
}

void AccountCellViewBase::HoverButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && cellView)
        cellView->clicked();
    QToolButton::mousePressEvent(event);
}

void AccountCellViewBase::HoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isDown())
        painter.setOpacity(0.5);
    drawImage(painter, icon(), QRectF(rect()));
}

AccountCellViewBase::AccountCellViewBase(QWidget* parent) : TableSimpleCellViewBase(parent) {}

void AccountCellViewBase::addHoverButton(const QIcon& image, std::function<void()> handler)
{
    auto* button = new HoverButton(this);
    button->setObjectName(QUuid::createUuid().toString(QUuid::WithoutBraces));
    button->setAutoRaise(true);
    button->resize(HOVER_BUTTON_SIZE, HOVER_BUTTON_SIZE);
    button->setIcon(image);
    button->setIconSize(QSize(HOVER_BUTTON_SIZE, HOVER_BUTTON_SIZE));
    button->hide();
    connect(button, &QAbstractButton::clicked, this, [this, button] { hoverButtonClicked(button); });
    m_hoverButtonInfos.push_back(
        HoverButtonInfo{button->objectName(), QSizeF(HOVER_BUTTON_SIZE, HOVER_BUTTON_SIZE), std::move(handler)});
    layoutHoverButtons();
}

void AccountCellViewBase::removeHoverButtons()
{
    for (QAbstractButton* button : hoverButtons()) {
        // A handler may refill the cell from inside its own button's click: the button
        // leaves the cell now and is deleted once that click has returned.
        button->hide();
        button->setParent(nullptr);
        button->deleteLater();
    }
    m_hoverButtonInfos.clear();
}

std::vector<QAbstractButton*> AccountCellViewBase::hoverButtons() const
{
    std::vector<QAbstractButton*> buttons;
    for (QObject* child : children()) {
        auto* button = qobject_cast<QAbstractButton*>(child);
        if (!button)
            continue;
        const bool known = std::any_of(m_hoverButtonInfos.begin(), m_hoverButtonInfos.end(),
                                       [&](const HoverButtonInfo& info) { return info.id == button->objectName(); });
        if (known)
            buttons.push_back(button);
    }
    return buttons;
}

void AccountCellViewBase::setHoverButtonsVisible(bool visible)
{
    for (QAbstractButton* button : hoverButtons())
        button->setVisible(visible);
}

QRectF AccountCellViewBase::hoverButtonsFrame() const
{
    const double width = this->width();
    const double height = this->height();
    const std::vector<QAbstractButton*> buttons = hoverButtons();
    if (buttons.empty() || buttons.front()->isHidden())
        return QRectF(width, 0, 0, 0);
    // The union keeps the empty rectangle's corner (width, 0), which QRectF::united
    // would drop.
    double left = width, right = width, bottom = 0, top = 0;
    for (const QAbstractButton* button : buttons) {
        const QRectF frame = mirroredVertically(QRectF(button->geometry()), height);
        left = std::min(left, frame.left());
        right = std::max(right, frame.right());
        bottom = std::min(bottom, frame.top());
        top = std::max(top, frame.bottom());
    }
    return QRectF(left, bottom, right - left, top - bottom);
}

QRectF AccountCellViewBase::mirroredVertically(const QRectF& rect, double height)
{
    return QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

void AccountCellViewBase::layoutHoverButtons()
{
    int x = width() - int(2 * DRAW_MARGIN);
    const std::vector<QAbstractButton*> buttons = hoverButtons();
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        QAbstractButton* button = *it;
        x -= button->width();
        button->move(x, (height() - button->height()) / 2);
    }
}

void AccountCellViewBase::hoverButtonClicked(const QObject* sender)
{
    const QString id = sender ? sender->objectName() : QString();
    if (id.isEmpty())
        return;
    for (const HoverButtonInfo& info : m_hoverButtonInfos) {
        if (info.id != id)
            continue;
        // A copy: the handler may refill the cell, which drops the infos.
        const std::function<void()> handler = info.handler;
        if (handler)
            handler();
        return;
    }
}

void AccountCellViewBase::resizeEvent(QResizeEvent* event)
{
    TableSimpleCellViewBase::resizeEvent(event);
    layoutHoverButtons();
}

void AccountCellViewBase::enterEvent(QEnterEvent* event)
{
    TableSimpleCellViewBase::enterEvent(event);
    setHoverButtonsVisible(true);
    update();
}

void AccountCellViewBase::leaveEvent(QEvent* event)
{
    TableSimpleCellViewBase::leaveEvent(event);
    setHoverButtonsVisible(false);
    update();
}

void AccountCellViewBase::fillBackground(QPainter& painter, const QRectF& rect, bool selected) const
{
    painter.fillRect(rect, palette().color(selected ? QPalette::Highlight : QPalette::Base));
}

QColor AccountCellViewBase::cellTextColor() const
{
    return palette().color(QPalette::Base).lightness() < 128 ? palette().color(QPalette::Text) : TEXT_COLOR;
}

void AccountCellViewBase::drawImage(QPainter& painter, const QIcon& image, const QRectF& rect)
{
    if (image.isNull())
        return;
    const QPixmap pixmap = image.pixmap(rect.size().toSize(), painter.device()->devicePixelRatioF());
    painter.drawPixmap(rect, pixmap, QRectF(pixmap.rect()));
}
