// View helpers: pinning a subview to its superview's edges. Static operations only;
// main thread only.
#pragma once

class QWidget;

class ViewUtil {
public:
    ViewUtil() = delete;

    // Makes the subview a child of the superview that always covers it entirely.
    static void addSubviewFilling(QWidget* superview, QWidget* subview);
};
