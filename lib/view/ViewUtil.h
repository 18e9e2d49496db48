// View helpers: pinning a subview to its superview's edges, the OK/Cancel
// confirmation sheet, and placing a window beside another. Static operations only; main thread only.
#pragma once

#include <QString>
#include <functional>

class QMenu;
class QMouseEvent;
class QPoint;
class QWidget;

class ViewUtil {
public:
    ViewUtil() = delete;

    // Makes the subview a child of the superview that always covers it entirely.
    static void addSubviewFilling(QWidget* superview, QWidget* subview);

    // Shows a menu made for this one use at the global point; it deletes itself once
    // closed. Null shows nothing.
    static void popUpMenu(QMenu* menu, const QPoint& globalPos);
    // For views that leave right clicks to their context menu: a right-button press or
    // release is accepted and answers true, to be kept from the view's own handling.
    static bool takeRightButton(QMouseEvent* event);

    // Asks OK or Cancel in a sheet on the window; Return answers OK, Escape Cancel. The
    // completion gets true for OK, false otherwise, once, when the sheet ends.
    static void showConfirmSheet(const QString& informativeText, QWidget* window, std::function<void(bool)> completion);

    // Moves the window left of `anchor` with WINDOW_MARGIN between their frames,
    // centred vertically on it, then inside the available geometry of the anchor's
    // screen. Without an anchor it is centred on the primary screen.
    static void placeLeftOf(QWidget* window, const QWidget* anchor);
};
