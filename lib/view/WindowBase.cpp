#include "lib/view/WindowBase.h"

#include <QKeyEvent>

#include "lib/KeyCode.h"

WindowBase::WindowBase(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void WindowBase::keyPressEvent(QKeyEvent* event)
{
    // Only Control by itself counts; the keypad flag and the like are ignored.
    constexpr Qt::KeyboardModifiers considered = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((event->modifiers() & considered) == Qt::ControlModifier && KeyCode::character(*event) == QStringLiteral("W")) {
        event->accept();
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
