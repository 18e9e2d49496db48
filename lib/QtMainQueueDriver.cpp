#include "lib/QtMainQueueDriver.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace MainQueue = platform::MainQueue;

void QtMainQueueDriver::install()
{
    MainQueue::setMainThread();
    MainQueue::setDriver(std::make_shared<QtMainQueueDriver>());
}

void QtMainQueueDriver::wake()
{
    // A queued call into the application object's thread; safe from any thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { MainQueue::drain(); }, Qt::QueuedConnection);
}
