/*
 * Paints the list view's column header itself. paintSection draws the style's bare section
 * background and then hands the frame and the model's title to the column's cell. The cell draws
 * the title in bold at its margin and, when a sort direction is set, a filled triangle near the
 * right edge. Cells sit in a vector indexed by logical section and grown on demand by setCell;
 * sections without a cell fall back to QHeaderView's own painting.
 */
#include "storagewindow/listview/StorageListTableHeaderView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>
#include <cmath>

#include "lib/view/DrawContext.h"

namespace {

// Half the height of a plain "a" in the cells' text attributes.
double indicatorSide()
{
    // The size comes from a default DrawContext's font, not the painter's, so the triangle does
    // not follow the header's font.
    const QFontMetricsF metrics(DrawContext().attributes().font);
    // The height is rounded up before halving: a text height of 15.2 becomes 16, giving a side of
    // 8.
    return std::ceil(metrics.size(Qt::TextSingleLine, QStringLiteral("a")).height()) * 0.5;
}

}  // namespace

QRectF StorageListTableHeaderCell::indicatorRect(const QRect& frame) const
{
    const double side = indicatorSide();
    // Left-aligned columns keep the triangle 4 pixels from the right edge, other columns 2.
    const double inset = (m_alignment & Qt::AlignLeft) ? 4.0 : 2.0;
    // For a 100 by 20 frame at the origin, side 8 and left alignment, the square spans x 88 to 96
    // and y 6 to 14, so it is centred vertically.
    return QRectF(frame.x() + frame.width() - side - inset, frame.y() + (frame.height() - side) * 0.5, side, side);
}

void StorageListTableHeaderCell::drawInterior(QPainter& painter, const QRect& frame, const QString& title,
                                              const QPalette& palette) const
{
    painter.save();
    painter.setClipRect(frame);

    QFont bold = painter.font();
    bold.setBold(true);
    const QSizeF size = QFontMetricsF(bold).size(Qt::TextSingleLine, title);
    const double margin = m_isName ? NAME_MARGIN : MARGIN;
    // For other alignments the bold text width is measured first, so the title ends exactly margin
    // pixels before the right edge.
    const double x = (m_alignment & Qt::AlignLeft) ? frame.x() + margin : frame.x() + frame.width() - size.width() - margin;
    // The title rests on the frame's bottom edge rather than being centred.
    const QRectF titleRect(x, frame.y() + frame.height() - size.height(), size.width(), size.height());
    painter.setFont(bold);
    painter.setPen(palette.color(QPalette::ButtonText));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);

    if (m_isAscending) {
        const QRectF square = indicatorRect(frame);
        QPainterPath triangle;
        if (*m_isAscending) {
            triangle.moveTo(square.left(), square.bottom());
            triangle.lineTo(square.right(), square.bottom());
            triangle.lineTo(square.center().x(), square.top());
        } else {
            triangle.moveTo(square.left(), square.top());
            triangle.lineTo(square.right(), square.top());
            triangle.lineTo(square.center().x(), square.bottom());
        }
        triangle.closeSubpath();
        // Antialiasing is set after save(), so restore() turns it off again for the sections that
        // follow.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(triangle, palette.color(QPalette::ButtonText));
    }
    painter.restore();
}

StorageListTableHeaderView::StorageListTableHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSortIndicatorShown(false);
}

void StorageListTableHeaderView::setCell(int logicalIndex, const StorageListTableHeaderCell& cell)
{
    if (logicalIndex < 0)
        return;
    // Growing leaves empty slots, so setting cell 3 first leaves sections 0 to 2 painting as plain
    // headers.
    if (std::size_t(logicalIndex) >= m_cells.size())
        m_cells.resize(std::size_t(logicalIndex) + 1);
    // emplace replaces any cell already in the slot.
    m_cells[std::size_t(logicalIndex)].emplace(cell);
    updateSection(logicalIndex);
}

StorageListTableHeaderCell* StorageListTableHeaderView::cell(int logicalIndex)
{
    if (logicalIndex < 0 || std::size_t(logicalIndex) >= m_cells.size() || !m_cells[std::size_t(logicalIndex)])
        return nullptr;
    // The pointer points into the vector, so a later setCell that grows the vector can move the
    // cell.
    return &*m_cells[std::size_t(logicalIndex)];
}

void StorageListTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const bool hasCell = logicalIndex >= 0 && std::size_t(logicalIndex) < m_cells.size() && m_cells[std::size_t(logicalIndex)];
    if (!hasCell) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    // The style's section background and border, without its text or arrow.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    // The text and arrow are cleared so that the style draws only the background and border,
    // leaving the title and triangle to the cell.
    option.text.clear();
    option.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    // Without a model the cell still draws, with an empty title.
    const QString title = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    m_cells[std::size_t(logicalIndex)]->drawInterior(*painter, rect, title, palette());
}
