#include "lib/view/DrawnControlColors.h"

#include <QPalette>
#include <QWidget>

namespace drawncontrols {

QColor controlBackgroundColor(const QWidget& widget)
{
    return widget.palette().color(QPalette::Base);
}

QColor gridColor(const QWidget& widget)
{
    return widget.palette().color(QPalette::Mid);
}

}  // namespace drawncontrols
