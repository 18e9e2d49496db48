// Turns SIGTERM, SIGINT and SIGHUP into a call on the main thread, so that a logout or
// Ctrl+C ends the run through the normal termination and saves. The handler only
// writes a byte to a pipe; a socket notifier reads it on the event loop.
//
// One instance per process, made and destroyed on the main thread; the previous
// signal dispositions come back when it is destroyed.
#pragma once

#include <QObject>
#include <QPointer>
#include <csignal>
#include <functional>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void(int signal)> handler);
    ~TerminationSignals() override;

private:
    void readSignals();

    std::function<void(int)> m_handler;
    QPointer<QSocketNotifier> m_notifier;
    struct sigaction m_previous[3] {};
};
