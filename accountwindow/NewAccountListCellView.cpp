#include "accountwindow/NewAccountListCellView.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "accountwindow/NewAccountListView.h"
#include "lib/Constants.h"
#include "lib/ImageManager.h"
#include "lib/view/DrawContext.h"

NewAccountListCellView::Layout NewAccountListCellView::layout(const QSizeF& bounds, const QSizeF& imageSize,
                                                              double nameHeight)
{
    Layout layout;
    layout.image =
        QRectF(2 * DRAW_MARGIN, (bounds.height() - imageSize.height()) * 0.5, imageSize.width(), imageSize.height());
    const double left = imageSize.width() + 2 * DRAW_MARGIN + DRAW_MARGIN;
    layout.name = QRectF(left, 20, bounds.width() - left - 2 * DRAW_MARGIN, nameHeight);
    return layout;
}

NewAccountListCellView::NewAccountListCellView() = default;

void NewAccountListCellView::set(NewAccountListView* tableView, std::shared_ptr<AccountCreator> creator)
{
    m_tableView = tableView;
    m_creator = std::move(creator);
    removeHoverButtons();
    // The handler reads the row when it runs, so a reused cell acts for its new row.
    addHoverButton(ImageManager::namedImage("AccountAddButtonImage"), [this] { addButtonClicked(); });
    update();
}

void NewAccountListCellView::clicked()
{
    if (m_tableView)
        m_tableView->selectCreator(m_creator.get());
}

void NewAccountListCellView::addButtonClicked()
{
    if (m_tableView && m_tableView->accessor() && m_creator)
        m_tableView->accessor()->beginCreateAccount(m_creator);
}

void NewAccountListCellView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const bool selected = m_tableView && m_creator && m_tableView->isCreatorSelected(m_creator.get());
    fillBackground(painter, QRectF(event->rect()), selected);
    if (!m_creator)
        return;

    const DrawContext large(cellTextColor(), DrawContext().m_fontSize * 1.2);
    const QString name = QString::fromStdString(m_creator->typeName());
    const double nameHeight =
        std::ceil(QFontMetricsF(large.attributes().font).size(Qt::TextSingleLine, name).height());
    const Layout parts = layout(QSizeF(size()), QSizeF(KIND_IMAGE_SIZE, KIND_IMAGE_SIZE), nameHeight);
    drawImage(painter, m_creator->image(), mirroredVertically(parts.image, height()));
    large.drawText(painter, name, mirroredVertically(parts.name, height()), DrawContext::Alignment::left);
}
