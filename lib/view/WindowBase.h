// The base of the application's windows: Ctrl+W closes the window through its normal
// close path, so a window that refuses to close stays open. Main thread only.
#pragma once

#include <QMainWindow>

class WindowBase : public QMainWindow {
    Q_OBJECT
public:
    explicit WindowBase(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
