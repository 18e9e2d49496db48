#include "storagewindow/WaitingView.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "lib/view/ViewUtil.h"

WaitingView::WaitingView(QWidget* parent) : QWidget(parent), m_animationTimer(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(parent->rect());
    ViewUtil::addSubviewFilling(parent, this);
    m_animationTimer->setInterval(SPINNER_STEP_MS);
    connect(m_animationTimer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % SPINNER_SPOKES;
        update();
    });
    m_animationTimer->start();
    show();
}

QRectF WaitingView::spinnerRect() const
{
    return QRectF((width() - SPINNER_SIDE) * 0.5, (height() - SPINNER_SIDE) * 0.5, SPINNER_SIDE, SPINNER_SIDE);
}

void WaitingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSpinner(painter, spinnerRect(), m_phase, palette().color(QPalette::WindowText));
}

void WaitingView::paintSpinner(QPainter& painter, const QRectF& square, int phase, QColor color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(square.width(), square.height());
    const QPointF centre = square.center();
    const double outer = side * 0.5;
    const double inner = outer * 0.45;
    QPen pen;
    pen.setWidthF(side / 12.0);
    // Flat ends keep the spokes inside the square.
    pen.setCapStyle(Qt::FlatCap);
    for (int i = 0; i < SPINNER_SPOKES; ++i) {
        // The spoke at the phase is darkest; the ones behind it fade.
        const int age = (phase - i + SPINNER_SPOKES) % SPINNER_SPOKES;
        color.setAlphaF(1.0f - 0.07f * float(age));
        pen.setColor(color);
        painter.setPen(pen);
        const double angle = 2.0 * std::numbers::pi * i / SPINNER_SPOKES;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
    }
    painter.restore();
}
