// Shows windows around the taskbar switch on an X display and prints each one's X window
// id with its name ("<name> <id>"), then "ready", and waits for its input to close; the
// test reads the windows' state with xprop meanwhile.
#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

#include "application/ProcessType.h"

namespace {

void showAndWait(QWidget* window)
{
    window->resize(200, 100);
    window->show();
    QElapsedTimer timer;
    timer.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

void print(const char* name, const QWidget* window)
{
    std::printf("%s %llu\n", name, static_cast<unsigned long long>(window->winId()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);

    setProcessType(false);
    QWidget shownWhileOff;
    showAndWait(&shownWhileOff);
    QWidget dialogWhileOff(nullptr, Qt::Dialog);
    showAndWait(&dialogWhileOff);
    QWidget kept;
    keepInTaskbar(&kept);
    showAndWait(&kept);
    QWidget reshown;
    showAndWait(&reshown);
    print("off", &shownWhileOff);
    print("dialog", &dialogWhileOff);
    print("kept", &kept);

    setProcessType(true);
    QWidget shownWhileOn;
    showAndWait(&shownWhileOn);
    // Shown while off, hidden, and shown again while on.
    reshown.hide();
    showAndWait(&reshown);
    print("on", &shownWhileOn);
    print("reshown", &reshown);
    std::printf("ready\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QApplication::quit();
    });
    return application.exec();
}
