// The base of the application's view controllers: a widget that is its own view. It
// carries the closed flag and shows alert sheets on its window. Main thread only.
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

protected:
    // Set by a derived controller shown as a sheet when it dismisses itself; never reset.
    bool m_closed = false;
};
