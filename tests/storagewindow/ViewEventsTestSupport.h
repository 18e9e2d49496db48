// Mouse and drag events for the folder views' item views, as the platform delivers
// them to the viewport: a right click with its context-menu request, and a drag with
// its enter, moves, leave and drop.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <memory>
#include <vector>

#include "storagewindow/StorageViewDnD.h"

namespace viewevents {

// The press and release, which leave the selection to the menu's rule, then the
// context-menu request.
inline void rightClick(QAbstractItemView& view, const QPoint& at)
{
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &request);
}

// A drag over the view's viewport carrying stored items' internal paths or the data
// given.
class Dragging {
public:
    Dragging(QAbstractItemView& view, const std::vector<std::shared_ptr<StorageItem>>& items)
        : m_view(view), m_data(std::make_unique<QMimeData>())
    {
        StorageViewDnD source;
        source.writeItems(items, *m_data);
    }
    Dragging(QAbstractItemView& view, std::unique_ptr<QMimeData> data) : m_view(view), m_data(std::move(data)) {}

    void enter(const QPoint& at)
    {
        QDragEnterEvent event(at, Qt::CopyAction | Qt::MoveAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view.viewport(), &event);
        accepted = event.isAccepted();
    }
    void move(const QPoint& at)
    {
        QDragMoveEvent event(at, Qt::CopyAction | Qt::MoveAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view.viewport(), &event);
        accepted = event.isAccepted();
        action = event.dropAction();
    }
    void leave()
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(m_view.viewport(), &event);
    }
    void drop(const QPoint& at)
    {
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view.viewport(), &event);
        accepted = event.isAccepted();
        action = event.dropAction();
    }

    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;

private:
    QAbstractItemView& m_view;
    std::unique_ptr<QMimeData> m_data;
};

}  // namespace viewevents
