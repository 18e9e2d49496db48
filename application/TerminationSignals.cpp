#include "application/TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int SIGNALS[3] = {SIGTERM, SIGINT, SIGHUP};
int pipeFDs[2] = {-1, -1};

void onSignal(int signal)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeFDs[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> handler) : m_handler(std::move(handler))
{
    if (::pipe2(pipeFDs, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(pipeFDs[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(SIGNALS[i], &action, &m_previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (pipeFDs[0] < 0)
        return;
    for (int i = 0; i < 3; ++i)
        ::sigaction(SIGNALS[i], &m_previous[i], nullptr);
    delete m_notifier;
    ::close(pipeFDs[0]);
    ::close(pipeFDs[1]);
    pipeFDs[0] = pipeFDs[1] = -1;
}

void TerminationSignals::readSignals()
{
    unsigned char bytes[16];
    ssize_t count;
    while ((count = ::read(pipeFDs[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            if (m_handler)
                m_handler(bytes[i]);
    }
}
