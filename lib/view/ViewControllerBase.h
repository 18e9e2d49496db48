// The base of the application's view controllers: a widget that is its own view. It
// carries the closed flag and shows alert sheets on its window.
//
// A controller shown as a sheet follows the windows' ownership rule (Window.h): once
// presentAsSheet has run, the sheet owns itself and deletes itself when it closes;
// the caller keeps at most a QPointer and acts on the answer in a handler the sheet
// calls before it goes. A controller embedded in a window belongs to that window.
// Main thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class ViewControllerBase : public QWidget {
    Q_OBJECT
public:
    explicit ViewControllerBase(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // Shows a one-button alert as a sheet on the controller's window; the completion
    // runs once when it ends. Shows nothing and never runs the completion once the
    // controller has closed, or while it is in no shown window.
    void showAlertSheet(const QString& informativeText,
                        const std::optional<QString>& messageText = std::nullopt,
                        std::function<void()> completion = {});

    // Opens this controller, made with new and not yet shown, as a sheet on the window
    // of `window`: modal to that window only, without blocking the caller.
    void presentAsSheet(QWidget* window);

protected:
    // Ends the sheet on OK or Cancel: sets m_closed and closes it, which deletes it
    // once control is back in the event loop.
    void dismiss();

    // Set when a controller shown as a sheet dismisses itself; never reset.
    bool m_closed = false;
};
