// The system colours the drawn controls paint with, taken from the widget's palette.
#pragma once

#include <QColor>

class QWidget;

namespace drawncontrols {

// The background of controls such as lists and panels.
QColor controlBackgroundColor(const QWidget& widget);
// The colour of grid lines and separators.
QColor gridColor(const QWidget& widget);

}  // namespace drawncontrols
