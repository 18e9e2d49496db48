#include "lib/ScheduledTimer.h"

#include <QTimer>
#include <cmath>

ScheduledTimer::ScheduledTimer(double interval, Block block)
{
    m_timer = nullptr;
    if (block)
        m_block = std::make_shared<const Block>(std::move(block));
    auto* timer = new QTimer;
    timer->setInterval(static_cast<int>(std::lround(std::max(0.0, interval) * 1000.0)));
    // The connection ends with the QTimer, which the destructor stops and frees, so
    // the timer never keeps this object alive nor calls it after it is gone.
    QObject::connect(timer, &QTimer::timeout, [this] { timerWithSender(); });
    timer->start();
    m_timer = timer;
}

ScheduledTimer::~ScheduledTimer()
{
    *m_alive = false;
    m_timer->stop();
    QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
    // Inside a tick the QTimer may still be emitting: let the event loop free it.
    if (m_tickDepth > 0)
        m_timer->deleteLater();
    else
        delete m_timer;
    m_block.reset();
}

void ScheduledTimer::fire() { timerWithSender(); }

void ScheduledTimer::timerWithSender()
{
    const std::shared_ptr<const Block> block = m_block;
    if (!block)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    ++m_tickDepth;
    (*block)(*this);
    if (*alive)
        --m_tickDepth;
}
