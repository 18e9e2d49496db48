// The message boxes shown as sheets on a window, for tests of windows that ask or warn.
#pragma once

#include <QMessageBox>
#include <QWidget>
#include <vector>

namespace testsupport {

// The visible message boxes among the window's children, in child order.
inline std::vector<QMessageBox*> sheets(QWidget* window)
{
    std::vector<QMessageBox*> found;
    for (QMessageBox* box : window->findChildren<QMessageBox*>())
        if (box->isVisible())
            found.push_back(box);
    return found;
}

}  // namespace testsupport
