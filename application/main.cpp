// quillmere: the application. Lives in the tray (or as a window where the desktop has
// none) until it is told to quit, by the user, a signal or a later start.
#include <QApplication>
#include <QTimer>
#include <memory>

#include "application/AboutWindow.h"
#include "application/AppDelegate.h"
#include "application/FeedbackWindow.h"
#include "application/InitializeInfoDownloadWindow.h"
#include "application/PreferencesWindowServices.h"
#include "application/TerminationSignals.h"
#include "lib/QtMainQueueDriver.h"
#include "preferences/CheckUpdateViewController.h"

int main(int argc, char** argv)
{
    // The agreement's web view shares its GL context; this must precede the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QtMainQueueDriver::install();

    const auto delegate = std::make_shared<AppDelegate>();
    Application::setShared(delegate);
    AboutWindow::registerWindow();
    FeedbackWindow::registerWindow();
    InitializeInfoDownloadWindow::registerWindow();
    PreferencesWindowServices::registerPreferencesWindow();
    CheckUpdateViewController::registerSheet();
    // Held weakly: the delegate's windows and menus must go before the application object.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [weakDelegate = std::weak_ptr(delegate)] {
        if (const auto delegate = weakDelegate.lock())
            delegate->applicationWillTerminate();
    });
    TerminationSignals terminationSignals([](int) { QCoreApplication::quit(); });

    // From inside the event loop, so that a quit during start-up is not lost.
    QTimer::singleShot(0, &application, [delegate] { delegate->applicationDidFinishLaunching(); });
    const int status = application.exec();
    Application::setShared(nullptr);
    return status;
}
