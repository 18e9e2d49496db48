// The message box behind the alert and confirmation sheets: modal to its window only,
// deleted once it ends, and showing every text as plain text (item names and service
// messages must never turn into markup or links).
#pragma once

#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace sheetalert {

// A new box on the window that carries it (the top-level window of the given widget),
// not yet open.
QMessageBox* make(QWidget* window, const QString& messageText, const QString& informativeText);

// Gives a new box two buttons, the first answering Return and the second Escape. The
// completion learns, once when the box ends, whether the first button ended it.
void addTwoButtons(QMessageBox* box, const QString& firstTitle, const QString& secondTitle,
                   std::function<void(bool first)> completion);

}  // namespace sheetalert
