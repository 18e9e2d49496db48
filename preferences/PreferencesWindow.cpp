#include "preferences/PreferencesWindow.h"

#include <QCloseEvent>
#include <QLayout>
#include <utility>

#include "lib/view/Window.h"

void PreferencesWindow::registerWindow(PreferencesServices services)
{
    Window::registerWindow(QString::fromLatin1(WINDOW_NAME), [services = std::move(services)](QObject*) {
        return std::make_unique<PreferencesWindow>(services);
    });
}

PreferencesWindow::PreferencesWindow(PreferencesServices services, QWidget* parent)
    : WindowBase(parent, Qt::Window)
{
    auto* controller = new PreferencesWindowViewController(std::move(services));
    setCentralWidget(controller);
    m_viewController = controller;
    // The window follows its texts' size; the user does not resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_viewController->updateTexts();
    // Its size from the start, so that it can be placed before it shows.
    adjustSize();
}

void PreferencesWindow::setApplication(PreferencesApplication* application)
{
    m_viewController->setApplication(application);
}

void PreferencesWindow::updateTexts() { m_viewController->updateTexts(); }

void PreferencesWindow::closeEvent(QCloseEvent* event)
{
    // Kept for the run: a close hides the window instead of letting it delete itself.
    hide();
    event->ignore();
}
