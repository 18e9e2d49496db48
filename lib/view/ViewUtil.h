// View helpers: pinning a subview to its superview's edges, the OK/Cancel
// confirmation sheet, and placing a window beside another. Static operations only; main thread only.
#pragma once

#include <QString>
#include <functional>

class QWidget;

class ViewUtil {
public:
    ViewUtil() = delete;

    // Makes the subview a child of the superview that always covers it entirely.
    static void addSubviewFilling(QWidget* superview, QWidget* subview);

    // Asks OK or Cancel in a sheet on the window; Return answers OK, Escape Cancel. The
    // completion gets true for OK, false otherwise, once, when the sheet ends.
    static void showConfirmSheet(const QString& informativeText, QWidget* window, std::function<void(bool)> completion);

    // Moves the window left of `anchor` with WINDOW_MARGIN between their frames,
    // centred vertically on it, then inside the available geometry of the anchor's
    // screen. Without an anchor it is centred on the primary screen.
    static void placeLeftOf(QWidget* window, const QWidget* anchor);
};
