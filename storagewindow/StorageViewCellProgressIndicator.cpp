/*
 * Draws one storage item's upload progress, refreshed by a timer. The constructor starts a child
 * timer that calls progressTimer every POLL_INTERVAL_MS. That reads the item's progress and passes
 * it to setValue, which clamps it and repaints only on a change. paintEvent turns the value into a
 * fraction of the scale and draws a rounded bar or a clockwise pie.
 */
#include "storagewindow/StorageViewCellProgressIndicator.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "storage/StorageItem.h"

StorageViewCellProgressIndicator::StorageViewCellProgressIndicator(const QRect& frame, Style style,
                                                                   std::shared_ptr<StorageItem> storageItem,
                                                                   QWidget* parent)
    : QWidget(parent), m_style(style), m_storageItem(std::move(storageItem)), m_progressTimer(new QTimer(this))
{
    // Clicks pass through to the cell underneath, so the indicator never takes the cell's
    // selection or drag.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(frame);
    // Polling starts at once and runs for the widget's whole life; only the widget's deletion
    // stops it.
    m_progressTimer->setInterval(POLL_INTERVAL_MS);
    connect(m_progressTimer, &QTimer::timeout, this, &StorageViewCellProgressIndicator::progressTimer);
    m_progressTimer->start();
}

void StorageViewCellProgressIndicator::setValue(double value)
{
    // A value off the scale is pinned to its end, so 150 shows as 100 and -5 as 0.
    value = std::clamp(value, MIN_VALUE, MAX_VALUE);
    // An unchanged value schedules no repaint, so a stalled upload costs no drawing every 100 ms.
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void StorageViewCellProgressIndicator::progressTimer()
{
    // With no item, or an item that reports no progress, the value is the scale's minimum.
    setValue(m_storageItem ? m_storageItem->uploadProgress().value_or(MIN_VALUE) : MIN_VALUE);
}

void StorageViewCellProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = palette().color(QPalette::Highlight);
    const QColor track = palette().color(QPalette::Mid);
    // Maps the value onto 0..1; for example, 40 gives 0.4.
    const double fraction = (m_value - MIN_VALUE) / (MAX_VALUE - MIN_VALUE);

    if (m_style == Style::bar) {
        const QRectF bounds = QRectF(rect());
        // A radius of half the height gives the bar round ends.
        const double radius = bounds.height() * 0.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        painter.drawRoundedRect(bounds, radius, radius);
        // At zero only the track is drawn, as a sliver of fill would show as a dot.
        if (fraction > 0.0) {
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(bounds.x(), bounds.y(), bounds.width() * fraction, bounds.height()), radius,
                                    radius);
        }
        return;
    }

    // Centres the largest square in the widget and insets it 1 px so the 1 px pen stays inside; 20
    // by 16 gives a circle at (3, 1) of side 14.
    const double side = std::min(width(), height());
    const QRectF circle((width() - side) * 0.5 + 1.0, (height() - side) * 0.5 + 1.0, side - 2.0, side - 2.0);
    painter.setPen(QPen(track, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    // The start of 90*16 is twelve o'clock, and the negative span runs clockwise; a fraction of
    // 0.25 gives -1440, a quarter turn.
    if (fraction > 0.0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // Qt counts angles in 1/16 degree, anticlockwise from three o'clock.
        painter.drawPie(circle, 90 * 16, -qRound(fraction * 360.0 * 16.0));
    }
}
