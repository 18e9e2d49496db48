#include "storagewindow/WaitingView.h"

#include <QPainter>
#include <QTimer>
#include <cmath>
#include <numbers>

#include "lib/view/ViewUtil.h"

namespace {

constexpr int SPOKES = 12;
constexpr int STEP_MS = 80;

}  // namespace

WaitingView::WaitingView(QWidget* parent) : QWidget(parent), m_animationTimer(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(parent->rect());
    ViewUtil::addSubviewFilling(parent, this);
    m_animationTimer->setInterval(STEP_MS);
    connect(m_animationTimer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % SPOKES;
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
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = spinnerRect();
    const QPointF centre = square.center();
    const double outer = SPINNER_SIDE * 0.5;
    const double inner = outer * 0.45;
    QColor color = palette().color(QPalette::WindowText);
    QPen pen;
    pen.setWidthF(SPINNER_SIDE / 12.0);
    // Flat ends keep the spokes inside the square.
    pen.setCapStyle(Qt::FlatCap);
    for (int i = 0; i < SPOKES; ++i) {
        // The spoke at the phase is darkest; the ones behind it fade.
        const int age = (m_phase - i + SPOKES) % SPOKES;
        color.setAlphaF(1.0f - 0.07f * float(age));
        pen.setColor(color);
        painter.setPen(pen);
        const double angle = 2.0 * std::numbers::pi * i / SPOKES;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
    }
}
