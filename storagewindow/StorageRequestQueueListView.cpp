#include "storagewindow/StorageRequestQueueListView.h"

#include <QHeaderView>

#include "lib/StringManager.h"
#include "lib/view/DrawContext.h"
#include "storage/StorageRequestQueue.h"
#include "storagewindow/DelegateForwarders.h"

namespace {

QString localized(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

}  // namespace

StorageRequestQueueListView::StorageRequestQueueListView(QWidget* parent)
    : TableViewBase(parent), m_queueForwarder(std::make_shared<StorageRequestQueueDelegateForwarder<StorageRequestQueueListView>>(this))
{
    using Column = StorageRequestQueueCellView::Column;
    m_tableView->setHeaderVisible(true);
    m_tableView->setBordered(false);
    m_requestColumn = m_tableView->tableColumns().front().get();
    m_statusColumn = m_tableView->addTableColumn(QStringLiteral("status"));
    m_tableView->setColumnWidth(1, int(StorageRequestQueueCellView::columnWidth(Column::status, *m_statusColumn)));
    m_progressColumn = m_tableView->addTableColumn(QStringLiteral("progress"));
    m_tableView->setColumnWidth(2, int(StorageRequestQueueCellView::columnWidth(Column::progress, *m_progressColumn)));
    // Only the request column takes up what the window's width leaves.
    QHeaderView* header = m_tableView->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->setSectionResizeMode(2, QHeaderView::Interactive);
    updateTexts();
}

StorageRequestQueueListView::~StorageRequestQueueListView() = default;

void StorageRequestQueueListView::setStorageRequestQueue(std::shared_ptr<StorageRequestQueue> queue)
{
    m_storageRequestQueue = std::move(queue);
    if (m_storageRequestQueue)
        m_storageRequestQueue->addDelegate(m_queueForwarder);
    m_tableView->reloadData();
}

StorageRequestQueueDelegate* StorageRequestQueueListView::queueDelegate() const { return m_queueForwarder.get(); }

void StorageRequestQueueListView::updateTexts()
{
    m_tableView->setColumnTitle(m_requestColumn, localized(StringID::storageRequestQueueRequestTitle));
    m_tableView->setColumnTitle(m_statusColumn, localized(StringID::storageRequestQueueStatusTitle));
    m_tableView->setColumnTitle(m_progressColumn, localized(StringID::storageRequestQueueProgressTitle));
    m_tableView->reloadData();
}

void StorageRequestQueueListView::storageRequestQueueDidChange(StorageRequestQueue&) { m_tableView->reloadData(); }

int StorageRequestQueueListView::numberOfRows()
{
    return m_storageRequestQueue ? int(m_storageRequestQueue->requests().size()) : 0;
}

std::optional<double> StorageRequestQueueListView::rowHeight(int)
{
    return DrawContext().m_fontHeight + 2.0;
}

void StorageRequestQueueListView::makeCellView(StorageRequestQueueCellView& cell, int row, const TableColumn* column)
{
    using Column = StorageRequestQueueCellView::Column;
    Column kind = Column::request;
    if (column == m_progressColumn)
        kind = Column::progress;
    else if (column == m_statusColumn)
        kind = Column::status;
    std::shared_ptr<StorageRequest> request;
    if (m_storageRequestQueue && row >= 0 && row < numberOfRows())
        request = m_storageRequestQueue->requests()[size_t(row)];
    cell.setUp(this, kind, std::move(request), m_storageRequestQueue);
}
