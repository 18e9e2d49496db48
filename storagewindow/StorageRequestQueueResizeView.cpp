#include "storagewindow/StorageRequestQueueResizeView.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "storagewindow/HeightConstraint.h"

StorageRequestQueueResizeView::StorageRequestQueueResizeView(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SizeVerCursor);
}

void StorageRequestQueueResizeView::setResizeTarget(QWidget* view, HeightConstraint* heightConstraint)
{
    m_view = view;
    m_heightConstraint = heightConstraint;
}

void StorageRequestQueueResizeView::mousePressEvent(QMouseEvent* event) { handleMouseEvent(*event, MouseAction::down); }

void StorageRequestQueueResizeView::mouseMoveEvent(QMouseEvent* event) { handleMouseEvent(*event, MouseAction::dragged); }

void StorageRequestQueueResizeView::mouseReleaseEvent(QMouseEvent* event) { handleMouseEvent(*event, MouseAction::up); }

void StorageRequestQueueResizeView::handleMouseEvent(QMouseEvent& event, MouseAction action)
{
    if (!m_view || !m_heightConstraint)
        return;
    event.accept();
    // The strip moves as the panel grows, so its own coordinates will not do; the screen's
    // differ from the window's only by the window's origin, which a drag keeps.
    const QPointF p = event.globalPosition();
    switch (action) {
    case MouseAction::down:
        if (event.button() != Qt::LeftButton)
            return;
        m_beginningDragPosition = p;
        m_beginningHeight = m_heightConstraint->constant();
        return;
    case MouseAction::dragged:
        if (!(event.buttons() & Qt::LeftButton))
            return;
        break;
    case MouseAction::up:
        if (event.button() != Qt::LeftButton)
            return;
        break;
    }
    if (!m_beginningDragPosition)
        return;
    // Window y grows downward, so a drag up gives a negative delta and a taller panel.
    const int delta = int(std::floor(p.y() - m_beginningDragPosition->y()));
    int h = m_beginningHeight - delta;
    h = std::max(h, height());
    h = std::min(h, m_view->height());
    m_heightConstraint->setConstant(h);
}
