#include "storagewindow/StorageRequestQueueCellView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "lib/Constants.h"
#include "lib/StringManager.h"
#include "lib/view/DrawContext.h"
#include "lib/view/TableViewBaseModel.h"
#include "storage/StorageRequest.h"
#include "storage/StorageRequestQueue.h"
#include "storagewindow/StorageRequestQueueListView.h"

namespace {

QString localized(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

// Room for the text as DrawContext draws it: its side space comes off the cell's width.
double measuredWidth(const DrawContext& context, const QString& text)
{
    const QFontMetricsF metrics(context.attributes().font);
    const double sideSpace = std::max(context.m_textHorizonLeftSpace, context.m_textHorizonRightSpace);
    return std::ceil(metrics.horizontalAdvance(text) + StorageRequestQueueCellView::TEXT_WIDTH_PADDING + sideSpace);
}

constexpr StorageRequestState ALL_STATES[] = {StorageRequestState::waiting, StorageRequestState::processing,
                                              StorageRequestState::completed, StorageRequestState::failed,
                                              StorageRequestState::canceled};

}  // namespace

StorageRequestQueueCellView::StorageRequestQueueCellView(QWidget* parent) : TableSimpleCellViewBase(parent) {}

void StorageRequestQueueCellView::setUp(StorageRequestQueueListView* tableView, Column column,
                                        std::shared_ptr<StorageRequest> request,
                                        std::shared_ptr<StorageRequestQueue> queue)
{
    if (m_redrawTimer) {
        m_redrawTimer->stop();
        m_redrawTimer->deleteLater();
        m_redrawTimer = nullptr;
    }
    if (m_cancelButton) {
        // A cancel click reloads the list from inside the button's own signal.
        m_cancelButton->hide();
        m_cancelButton->deleteLater();
        m_cancelButton = nullptr;
    }
    m_column = column;
    m_tableView = tableView;
    m_storageRequest = std::move(request);
    m_storageRequestQueue = std::move(queue);
    update();

    const auto current = state();
    const bool active = current == StorageRequestState::waiting || current == StorageRequestState::processing;
    const bool processing = current == StorageRequestState::processing;
    switch (m_column) {
    case Column::request:
        if (active) {
            m_cancelButton = new QPushButton(localized(StringID::cancelButtonTitle), this);
            m_cancelButton->setFocusPolicy(Qt::NoFocus);
            m_cancelButton->resize(m_cancelButton->sizeHint());
            QObject::connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClicked(); });
            placeCancelButton();
            m_cancelButton->show();
        }
        if (processing)
            startRedrawTimer();
        break;
    case Column::progress:
        if (processing)
            startRedrawTimer();
        break;
    case Column::status:
        break;
    }
}

std::optional<StorageRequestState> StorageRequestQueueCellView::state() const
{
    if (!m_storageRequest || !m_storageRequestQueue)
        return std::nullopt;
    return m_storageRequestQueue->state(*m_storageRequest);
}

void StorageRequestQueueCellView::startRedrawTimer()
{
    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setInterval(REDRAW_INTERVAL_MS);
    QObject::connect(m_redrawTimer, &QTimer::timeout, this, [this] { update(); });
    m_redrawTimer->start();
}

void StorageRequestQueueCellView::placeCancelButton()
{
    if (m_cancelButton)
        m_cancelButton->move(width() - m_cancelButton->width(), (height() - m_cancelButton->height()) / 2);
}

void StorageRequestQueueCellView::cancelButtonClicked()
{
    // The queue tells the list, which sets this cell up again.
    if (m_storageRequestQueue && m_storageRequest)
        m_storageRequestQueue->cancel(m_storageRequest);
}

void StorageRequestQueueCellView::resizeEvent(QResizeEvent* event)
{
    TableSimpleCellViewBase::resizeEvent(event);
    placeCancelButton();
}

QString StorageRequestQueueCellView::text() const
{
    if (!m_storageRequest)
        return {};
    const auto current = state();
    switch (m_column) {
    case Column::request:
        return QString::fromStdString(m_storageRequest->title());
    case Column::status:
        return current ? stateText(*current) : QString();
    case Column::progress:
        return current == StorageRequestState::processing ? progressText(m_storageRequest->progress()) : QString();
    }
    return {};
}

void StorageRequestQueueCellView::paintEvent(QPaintEvent*)
{
    const QString shown = text();
    if (shown.isEmpty())
        return;
    QPainter painter(this);
    // The cells' dark grey would vanish on a dark palette's rows.
    const QPalette& colors = palette();
    const bool dark = colors.color(QPalette::Base).lightness() < 128;
    const DrawContext context(dark ? colors.color(QPalette::Text) : TEXT_COLOR);
    QRectF rect = this->rect();
    // The text stays left of the button.
    if (m_cancelButton)
        rect.setWidth(rect.width() - m_cancelButton->width());
    const auto alignment = m_column == Column::progress ? DrawContext::Alignment::right : DrawContext::Alignment::left;
    context.drawText(painter, shown, rect, alignment);
}

double StorageRequestQueueCellView::columnWidth(Column column, const TableColumn& tableColumn)
{
    const DrawContext context;
    double width = 0;
    switch (column) {
    case Column::status:
        for (const auto state : ALL_STATES)
            width = std::max(width, measuredWidth(context, stateText(state)));
        break;
    case Column::progress:
        width = measuredWidth(context, QString::fromLatin1(PROGRESS_SIZING_TEXT));
        break;
    case Column::request:
        break;
    }
    return std::max(width, measuredWidth(context, tableColumn.title));
}

QString StorageRequestQueueCellView::stateText(StorageRequestState state)
{
    switch (state) {
    case StorageRequestState::waiting:
        return localized(StringID::storageRequestWaitnigState);
    case StorageRequestState::processing:
        return localized(StringID::storageRequestProcessingState);
    case StorageRequestState::completed:
        return localized(StringID::storageRequestCompletedState);
    case StorageRequestState::failed:
        return localized(StringID::storageRequestFailedState);
    case StorageRequestState::canceled:
        return localized(StringID::storageRequestCanceledState);
    }
    return {};
}

QString StorageRequestQueueCellView::progressText(double progress)
{
    return QString::number(progress, 'f', 1) + QLatin1Char('%');
}
