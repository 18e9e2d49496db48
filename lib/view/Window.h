// Makes the application's windows by name. Windows are built in code: each window
// class registers a factory under its name ("StorageWindow", "PreferencesWindow",
// "AboutWindow", "FileInformationWindow", "ConfirmOverwriteWindow", "FeedbackWindow",
// "InitializeInfoDownloadWindow"), and callers ask for a window by that name.
// Static operations only; main thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <type_traits>

class QObject;

class Window {
public:
    // Builds one window; the owner is the object the window reports to (may be null).
    using Factory = std::function<std::unique_ptr<QWidget>(QObject* owner)>;

    Window() = delete;

    // Registers (or replaces) the factory of a name.
    static void registerWindow(const QString& name, Factory factory);

    // The window of that name if it is a window of class W (or derived from it), else
    // null; also null for an unknown name. The caller owns the window.
    template <class W>
    static std::unique_ptr<W> loadWindow(const QString& nibName, QObject* owner)
    {
        static_assert(std::is_base_of_v<QWidget, W>, "a window is a widget");
        std::unique_ptr<QWidget> made = make(nibName, owner);
        auto* window = dynamic_cast<W*>(made.get());
        if (!window || !window->isWindow())
            return nullptr;
        made.release();
        return std::unique_ptr<W>(window);
    }

    // The window of that name, or null for an unknown name. The caller owns it and
    // converts it to its own class.
    static std::unique_ptr<QWidget> loadWindowController(const QString& storyboardName);

private:
    static std::unique_ptr<QWidget> make(const QString& name, QObject* owner);
};
