/*
 * Keeps a name-to-factory table and hands out made windows with delete-on-close set. Anything a
 * factory returns that is not a top-level window is destroyed by its unique_ptr.
 */
#include "lib/view/Window.h"

#include <QHash>

namespace {

QHash<QString, Window::Factory>& registry()
{
    // Built on first use, so registrations made during static initialization find it ready.
    static QHash<QString, Window::Factory> factories;
    return factories;
}

}  // namespace

void Window::registerWindow(const QString& name, Factory factory)
{
    registry().insert(name, std::move(factory));
}

QWidget* Window::loadWindowController(const QString& name)
{
    std::unique_ptr<QWidget> made = make(name, nullptr);
    if (!made || !made->isWindow())
        return nullptr;
    return release(std::move(made));
}

std::unique_ptr<QWidget> Window::make(const QString& name, QObject* owner)
{
    const auto found = registry().constFind(name);
    // A registered but empty factory counts as an unknown name.
    if (found == registry().constEnd() || !*found)
        return nullptr;
    return (*found)(owner);
}

QWidget* Window::release(std::unique_ptr<QWidget> window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window.release();
}
