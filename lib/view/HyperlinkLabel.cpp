#include "lib/view/HyperlinkLabel.h"

#include <QMouseEvent>

HyperlinkLabel::HyperlinkLabel(QWidget* parent)
    : QLabel(parent)
{
    // Link texts may carry names from outside: never rich text, never an opened link.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    updateLinkText(false);
}

void HyperlinkLabel::setText(const QString& text)
{
    QLabel::setText(text);
    updateLinkText(false);
}

void HyperlinkLabel::updateLinkText(bool underline)
{
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::WindowText, QColor(Qt::blue));
    setPalette(linkPalette);
    QFont linkFont = font();
    linkFont.setUnderline(underline);
    setFont(linkFont);
}

void HyperlinkLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    updateLinkText(true);
    update();
}

void HyperlinkLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    updateLinkText(false);
    update();
}

void HyperlinkLabel::mousePressEvent(QMouseEvent* event)
{
    // Taking the press makes the release come here, wherever it happens.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void HyperlinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (!clickedHandler || !rect().contains(event->position().toPoint()))
        return;
    // A copy: the handler may replace itself or close the label's window.
    const std::function<void()> handler = clickedHandler;
    handler();
}
