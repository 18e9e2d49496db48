// Dragging rows out of the table and onto it: the drag source asks the data source
// for the drag data, the drop target hands every step to the delegate.
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>

#include "lib/view/PasteboardData.h"
#include "lib/view/TableViewBaseTableView.h"

// The viewport's flag is switched along with the widget's, so an empty list turns drops off for
// both and any registered type turns them on for both.
void TableViewBaseTableView::registerForDraggedTypes(const QStringList& types)
{
    m_draggedTypes = types;
    setAcceptDrops(!types.isEmpty());
    viewport()->setAcceptDrops(!types.isEmpty());
}

// startDrag offers the union of the two masks, so local and external operations are not told apart
// once a drag runs.
void TableViewBaseTableView::setDraggingSourceOperationMask(Qt::DropActions operations, bool local)
{
    (local ? m_localOperations : m_externalOperations) = operations;
}

QMimeData* TableViewBaseTableView::writeRows(const IndexSet& rows) { return m_dataSource->writeRows(*this, rows); }

// The offered actions are ignored. A null from the data source ends the drag before the
// session-begin call, so every begin is matched by an end.
void TableViewBaseTableView::startDrag(Qt::DropActions)
{
    const IndexSet rows = selectedRowIndexes();
    QMimeData* data = writeRows(rows);
    if (!data)
        return;
    m_dataSource->draggingSessionWillBegin(*this, rows);
    // The QPointer turns null if the drag is deleted while exec runs its loop, and the end
    // callback is then skipped.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction operation = drag->exec(m_localOperations | m_externalOperations);
    if (drag) {
        m_dataSource->draggingSessionEnded(*this, *drag->mimeData(), operation);
        drag->deleteLater();
    }
}

// With null data or no registered types, nothing is accepted; otherwise one matching type is
// enough.
bool TableViewBaseTableView::acceptsDrag(const QMimeData* data) const
{
    if (!data)
        return false;
    for (const QString& type : m_draggedTypes)
        if (hasPasteboardType(*data, type))
            return true;
    return false;
}

DraggingInfo TableViewBaseTableView::draggingInfo(const QDropEvent& event) const
{
    return DraggingInfo{event.mimeData(), event.position().toPoint(), event.possibleActions()};
}

void TableViewBaseTableView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptsDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    // Kept so dragLeaveEvent, which gets no data, can still hand it to the delegate.
    m_dragData = event->mimeData();
    m_dragOperation = m_delegate->draggingEntered(draggingInfo(*event));
    // Accepted even when the answer is no operation, so that the moves still come.
    event->setDropAction(m_dragOperation);
    event->accept();
}

void TableViewBaseTableView::dragMoveEvent(QDragMoveEvent* event)
{
    m_dragData = event->mimeData();
    // Stored as well, so the drop can report the delegate's last answer.
    m_dragOperation = m_delegate->draggingUpdated(draggingInfo(*event));
    event->setDropAction(m_dragOperation);
    if (m_dragOperation == Qt::IgnoreAction)
        event->ignore();
    else
        event->accept();
}

void TableViewBaseTableView::dragLeaveEvent(QDragLeaveEvent*)
{
    // A leave has no point, so it gets -1,-1 and no actions. If the data object is already gone,
    // the delegate gets null for both calls.
    const DraggingInfo info{m_dragData.data(), {-1, -1}, {}};
    m_delegate->draggingExited(info.pasteboard ? &info : nullptr);
    m_delegate->draggingEnded(info.pasteboard ? &info : nullptr);
    m_dragData = nullptr;
}

void TableViewBaseTableView::dropEvent(QDropEvent* event)
{
    const DraggingInfo info = draggingInfo(*event);
    const bool dropped = acceptsDrag(info.pasteboard) && m_delegate->prepareForDragOperation(info) &&
                         m_delegate->performDragOperation(info);
    if (dropped) {
        // If the last answer was no operation, the source's proposed action is reported instead.
        event->setDropAction(m_dragOperation != Qt::IgnoreAction ? m_dragOperation : event->proposedAction());
        event->accept();
        m_delegate->concludeDragOperation(&info);
    } else {
        event->ignore();
    }
    // Ended runs whether the drop succeeded or not, and the per-drag state is then reset for the
    // next drag.
    m_delegate->draggingEnded(&info);
    m_dragData = nullptr;
    m_dragOperation = Qt::IgnoreAction;
}
