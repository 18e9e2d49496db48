// The request-queue panel's list: one row per request of the account's queue, oldest
// first, in three columns: request (with its cancel button), status and progress.
//
// Made and owned by the storage window's controller, which hands it each account's
// queue and takes it off the queue's observers (queueDelegate()) when the window
// closes or shows another account. The queue holds the list's forwarder weakly.
// Main thread only.
#pragma once

#include <memory>

#include "lib/view/TableViewBase.h"
#include "storagewindow/StorageRequestQueueCellView.h"

class StorageRequestQueue;
class StorageRequestQueueDelegate;

class StorageRequestQueueListView : public TableViewBase<StorageRequestQueueCellView> {
public:
    explicit StorageRequestQueueListView(QWidget* parent = nullptr);
    ~StorageRequestQueueListView() override;

    // Shows the queue and listens to it. A queue shown before is not left: the owner
    // removes queueDelegate() from it first.
    void setStorageRequestQueue(std::shared_ptr<StorageRequestQueue> queue);
    const std::shared_ptr<StorageRequestQueue>& storageRequestQueue() const { return m_storageRequestQueue; }
    // What the list registers with its queue.
    StorageRequestQueueDelegate* queueDelegate() const;

    void updateTexts();
    void storageRequestQueueDidChange(StorageRequestQueue& queue);

    TableColumn* requestColumn() const { return m_requestColumn; }
    TableColumn* statusColumn() const { return m_statusColumn; }
    TableColumn* progressColumn() const { return m_progressColumn; }

    int numberOfRows() override;
    std::optional<double> rowHeight(int row) override;

protected:
    void makeCellView(StorageRequestQueueCellView& cell, int row, const TableColumn* column) override;

private:
    TableColumn* m_requestColumn = nullptr;
    TableColumn* m_statusColumn = nullptr;
    TableColumn* m_progressColumn = nullptr;
    std::shared_ptr<StorageRequestQueue> m_storageRequestQueue;
    std::shared_ptr<StorageRequestQueueDelegate> m_queueForwarder;
};
