#include "lib/view/Window.h"

#include <QHash>

namespace {

QHash<QString, Window::Factory>& registry()
{
    static QHash<QString, Window::Factory> factories;
    return factories;
}

}  // namespace

void Window::registerWindow(const QString& name, Factory factory)
{
    registry().insert(name, std::move(factory));
}

std::unique_ptr<QWidget> Window::loadWindowController(const QString& storyboardName)
{
    std::unique_ptr<QWidget> made = make(storyboardName, nullptr);
    if (made && !made->isWindow())
        return nullptr;
    return made;
}

std::unique_ptr<QWidget> Window::make(const QString& name, QObject* owner)
{
    const auto found = registry().constFind(name);
    if (found == registry().constEnd() || !*found)
        return nullptr;
    return (*found)(owner);
}
