/*
 * Fills the whole rectangle with the background, then draws four one-pixel grid-colour strips
 * along its edges over the fill.
 */
#include "lib/view/BlankControl.h"

#include <QPainter>

#include "lib/view/DrawnControlColors.h"

BlankControl::BlankControl(QWidget* parent)
    : QWidget(parent)
{
}

void BlankControl::paintEvent(QPaintEvent*)
{
    // The whole area every time, whatever part needs repainting.
    QPainter painter(this);
    const QRect bounds = rect();
    painter.fillRect(bounds, drawncontrols::controlBackgroundColor(*this));
    const QColor grid = drawncontrols::gridColor(*this);
    painter.fillRect(QRect(bounds.left(), bounds.top(), bounds.width(), 1), grid);
    // bottom() and right() are the last pixel row and column inside rect(), so these two strips
    // stay within the widget.
    painter.fillRect(QRect(bounds.left(), bounds.bottom(), bounds.width(), 1), grid);
    painter.fillRect(QRect(bounds.left(), bounds.top(), 1, bounds.height()), grid);
    painter.fillRect(QRect(bounds.right(), bounds.top(), 1, bounds.height()), grid);
}
