// The base of the application's windows: Ctrl+W closes the window through its normal
// close path, so a window that refuses to close stays open. Like every window and
// sheet of the application (see Window.h), it deletes itself once it closes: make it
// with new, keep a QPointer, close it instead of deleting it. Main thread only.
#pragma once

#include <QMainWindow>

class WindowBase : public QMainWindow {
    Q_OBJECT
public:
    explicit WindowBase(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
