// One cell of the request-queue list: the request's title (with a cancel button while
// it waits or runs), its state, or its progress, drawn by the cell itself. While the
// row's request runs, the title and progress cells redraw on a timer, since progress
// is polled, never pushed.
//
// Owned by the list's table (shown, or in its pool for reuse); every reuse passes
// through setUp. Holds its request and the queue strongly. Main thread only.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <memory>
#include <optional>

#include "lib/view/TableCellViewBase.h"
#include "storage/StorageTypes.h"

class QTimer;
class StorageRequest;
class StorageRequestQueue;
class StorageRequestQueueListView;
struct TableColumn;

class StorageRequestQueueCellView : public TableSimpleCellViewBase {
public:
    enum class Column { request, status, progress };

    static constexpr int REDRAW_INTERVAL_MS = 100;
    // Added to a measured text width before rounding up.
    static constexpr double TEXT_WIDTH_PADDING = 2.0;
    static constexpr const char* PROGRESS_SIZING_TEXT = "+100.0%";

    explicit StorageRequestQueueCellView(QWidget* parent = nullptr);

    // Fills the cell for a row: drops the previous button and timer, then makes what
    // the request's state calls for.
    void setUp(StorageRequestQueueListView* tableView, Column column, std::shared_ptr<StorageRequest> request,
               std::shared_ptr<StorageRequestQueue> queue);

    // The width of a status or progress column: its widest text, at least its title.
    static double columnWidth(Column column, const TableColumn& tableColumn);
    static QString stateText(StorageRequestState state);
    // The progress as the progress column shows it: one decimal, never localized.
    static QString progressText(double progress);

    // What the cell draws now: the title, the state's text, or the progress.
    QString text() const;
    Column column() const { return m_column; }
    const std::shared_ptr<StorageRequest>& storageRequest() const { return m_storageRequest; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    bool isRedrawing() const { return m_redrawTimer != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<StorageRequestState> state() const;
    void startRedrawTimer();
    void placeCancelButton();
    void cancelButtonClicked();

    QPointer<StorageRequestQueueListView> m_tableView;
    Column m_column = Column::request;
    std::shared_ptr<StorageRequest> m_storageRequest;
    std::shared_ptr<StorageRequestQueue> m_storageRequestQueue;
    QTimer* m_redrawTimer = nullptr;            // a child, while the request runs
    QPointer<QPushButton> m_cancelButton;       // a child, while the request waits or runs
};
