// Makes the application's windows by name. Windows are built in code: each window
// class registers a factory under its name ("StorageWindow", "PreferencesWindow",
// "AboutWindow", "FileInformationWindow", "ConfirmOverwriteWindow", "FeedbackWindow",
// "InitializeInfoDownloadWindow"), and callers ask for a window by that name.
//
// Ownership, the one rule for every window and sheet of the application: a window or
// sheet deletes itself once it closes (Qt::WA_DeleteOnClose). Whoever opens one keeps
// at most a QPointer to it (or follows its destroyed signal to drop it from a list)
// and never deletes it; to get rid of one, close it, shown or not. The loaders below
// set the attribute on every window they hand out; ViewControllerBase::presentAsSheet
// does the same for sheets.
//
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
    // Builds one window and hands it to the loader; the owner is the object the window
    // reports to (may be null).
    using Factory = std::function<std::unique_ptr<QWidget>(QObject* owner)>;

    Window() = delete;

    // Registers (or replaces) the factory of a name.
    static void registerWindow(const QString& name, Factory factory);

    // The window of that name if it is a window of class W (or derived from it), else
    // null; also null for an unknown name. The window deletes itself when it closes.
    template <class W>
    static W* loadWindow(const QString& name, QObject* owner)
    {
        static_assert(std::is_base_of_v<QWidget, W>, "a window is a widget");
        std::unique_ptr<QWidget> made = make(name, owner);
        auto* window = dynamic_cast<W*>(made.get());
        if (!window || !window->isWindow())
            return nullptr;
        return static_cast<W*>(release(std::move(made)));
    }

    // The window of that name, or null for an unknown name; the caller converts it to
    // its own class. The window deletes itself when it closes.
    static QWidget* loadWindowController(const QString& name);

private:
    static std::unique_ptr<QWidget> make(const QString& name, QObject* owner);
    // Hands a made window over to itself: from now on its close deletes it.
    static QWidget* release(std::unique_ptr<QWidget> window);
};
