// The strip above the request-queue panel: dragging it up makes the panel taller,
// down shorter, between the strip's own height and the height of the content frame.
//
// A child of the storage window's content; its controller connects it once after
// building the window (setResizeTarget). Main thread only.
#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <optional>

class HeightConstraint;

class StorageRequestQueueResizeView : public QWidget {
public:
    explicit StorageRequestQueueResizeView(QWidget* parent = nullptr);

    // `view` bounds the panel's height; the strip does nothing once it is gone. The
    // constraint belongs to the window's controller, which outlives the strip's input.
    void setResizeTarget(QWidget* view, HeightConstraint* heightConstraint);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class MouseAction { down, dragged, up };
    void handleMouseEvent(QMouseEvent& event, MouseAction action);

    QPointer<QWidget> m_view;
    HeightConstraint* m_heightConstraint = nullptr;
    // Screen coordinates at the last left press; none before the first.
    std::optional<QPointF> m_beginningDragPosition;
    int m_beginningHeight = 0;
};
