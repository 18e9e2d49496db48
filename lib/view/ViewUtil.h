// View helpers: pinning a subview to its superview's edges, and the OK/Cancel
// confirmation sheet. Static operations only; main thread only.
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
};
