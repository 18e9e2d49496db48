#include "storagewindow/FocusRingView.h"

#include <QPainter>

FocusRingView::FocusRingView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void FocusRingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = palette().color(QPalette::Highlight);
    const int w = width();
    const int h = height();
    // Four bands rather than a stroked rectangle: a pen straddles the edge and would
    // put half the line outside the bounds.
    painter.fillRect(0, 0, w, LINE_WIDTH, color);
    painter.fillRect(0, h - LINE_WIDTH, w, LINE_WIDTH, color);
    painter.fillRect(0, 0, LINE_WIDTH, h, color);
    painter.fillRect(w - LINE_WIDTH, 0, LINE_WIDTH, h, color);
}
