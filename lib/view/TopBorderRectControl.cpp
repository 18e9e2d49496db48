#include "lib/view/TopBorderRectControl.h"

#include <QPainter>

#include "lib/view/DrawnControlColors.h"

TopBorderRectControl::TopBorderRectControl(QWidget* parent)
    : QWidget(parent)
{
}

void TopBorderRectControl::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The line spans the whole width whatever part needs repainting.
    QPainter painter(this);
    const QRect bounds = rect();
    painter.fillRect(QRect(bounds.left(), bounds.top(), bounds.width(), 1), drawncontrols::gridColor(*this));
}
