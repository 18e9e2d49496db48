// quillmere: the application. Lives in the tray (or as a window where the desktop has
// none) until it is told to quit, by the user, a signal or a later start.
#include <QApplication>
#include <QTimer>
#include <memory>

#include "application/AboutWindow.h"
#include "application/AgreementWebModule.h"
#include "application/AppDelegate.h"
#include "application/ApplicationIdentity.h"
#include "application/FeedbackWindow.h"
#include "application/InitializeInfoDownloadWindow.h"
#include "application/PreferencesWindowServices.h"
#include "application/TerminationSignals.h"
#include "lib/QtMainQueueDriver.h"
#include "preferences/CheckUpdateViewController.h"
#include "vellumcrate/InitializeInfo.h"

int main(int argc, char** argv)
{
    // Qt WebEngine must be in place before the application object, and it slows every
    // start down: only a start that may show the agreement page loads it.
    if (!InitializeInfo::hasLoadableFile())
        AgreementWebModule::load();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    applyApplicationIdentity();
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
