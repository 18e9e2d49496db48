#include "storagewindow/iconview/StorageIconCollectionViewItemView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "lib/Constants.h"
#include "lib/ImageManager.h"
#include "lib/view/DrawContext.h"
#include "storage/StorageItem.h"
#include "storagewindow/FileKind.h"
#include "storagewindow/StorageItemRole.h"

namespace {

constexpr double SUB_TEXT_SCALE = 0.8;

QIcon tileIcon(const StorageItem& item, const QWidget* widget)
{
    if (item.isFolder())
        return ImageManager::shared().image(ImageID::folder);
    return filekind::icon(item.displayName(), widget);
}

}  // namespace

const QColor StorageIconCollectionViewItemView::SECONDARY_SELECTED_COLOR = QColor(0xdc, 0xdc, 0xdc);

StorageIconCollectionViewItemView::StorageIconCollectionViewItemView(const QModelIndex& index, Look look,
                                                                     const QWidget* grid)
    : m_storageItem(storageItemAt(index))
    , m_name(index.data(Qt::DisplayRole).toString())
    , m_subText(index.data(STORAGE_ITEM_SUBTEXT_ROLE).toString())
    , m_look(look)
    , m_grid(grid)
{
}

QRect StorageIconCollectionViewItemView::iconAreaRect(QSize size)
{
    return QRect((size.width() - ICON_AREA_SIDE) / 2, 0, ICON_AREA_SIDE, ICON_AREA_SIDE);
}

QRect StorageIconCollectionViewItemView::iconBoxRect(QSize size)
{
    return QRect((size.width() - ICON_SIDE) / 2, (ICON_AREA_SIDE - ICON_SIDE) / 2, ICON_SIDE, ICON_SIDE);
}

QRect StorageIconCollectionViewItemView::uploadBarRect(QSize size)
{
    // 11 pixels above the icon area's bottom edge.
    return QRect((size.width() - ICON_AREA_SIDE) / 2 + 16, ICON_AREA_SIDE - 11 - 4, 40, 4);
}

QRect StorageIconCollectionViewItemView::namePillRect(QSize size, double nameWidth, double nameHeight)
{
    const int width = std::min(int(std::ceil(nameWidth + 2.0)) + 12, NAME_WIDTH);
    const int height = std::min(int(std::ceil(nameHeight)) + 2, NAME_HEIGHT);
    return QRect((NAME_WIDTH - width) / 2, size.height() - NAME_BOTTOM, width, height);
}

bool StorageIconCollectionViewItemView::isOnDarkBackground() const
{
    return m_grid && m_grid->palette().color(QPalette::Base).lightness() < 128;
}

DrawContext StorageIconCollectionViewItemView::nameDrawContext() const
{
    if (m_look.highlighted && m_look.focused)
        return DrawContext(QColor(Qt::white));
    // The dark grey would vanish on a dark palette's background, though not on the pill.
    if (!m_look.highlighted && isOnDarkBackground())
        return DrawContext(m_grid->palette().color(QPalette::Text));
    return DrawContext(TEXT_COLOR);
}

void StorageIconCollectionViewItemView::drawItem(QPainter& painter, QSize size, bool forHitTest) const
{
    if (!m_storageItem)
        return;
    const StorageItem& item = *m_storageItem;
    const DrawContext nameContext = nameDrawContext();
    const bool highlighted = m_look.highlighted;
    const QWidget* grid = m_grid;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (highlighted) {
        QPainterPath square;
        square.addRoundedRect(QRectF(iconAreaRect(size)), CORNER_RADIUS, CORNER_RADIUS);
        painter.fillPath(square, SECONDARY_SELECTED_COLOR);
    }

    const QIcon icon = tileIcon(item, grid);
    const QSize natural = icon.actualSize(QSize(256, 256));
    if (!natural.isEmpty()) {
        // Fitted into the icon box, keeping its proportions.
        const double ratio = double(natural.width()) / natural.height();
        const double width = ratio < 1.0 ? ICON_SIDE * ratio : ICON_SIDE;
        const double height = ratio < 1.0 ? ICON_SIDE : ICON_SIDE / ratio;
        const QRect box = iconBoxRect(size);
        const QRect iconRect(int(std::floor(box.x() + (ICON_SIDE - width) * 0.5 + 0.5)),
                             int(std::floor(box.y() + (ICON_SIDE - height) * 0.5 + 0.5)), int(std::floor(width + 0.5)),
                             int(std::floor(height + 0.5)));
        const qreal deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QPixmap pixmap = icon.pixmap(iconRect.size(), deviceRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(iconRect), pixmap, QRectF(pixmap.rect()));
    }

    const QString& name = m_name;
    const QFontMetricsF metrics(nameContext.attributes().font);
    const QRect pill = namePillRect(size, metrics.horizontalAdvance(name), metrics.height());
    if (highlighted || forHitTest) {
        QPainterPath path;
        path.addRoundedRect(QRectF(pill), CORNER_RADIUS, CORNER_RADIUS);
        const QColor fill = m_look.focused && grid ? grid->palette().color(QPalette::Active, QPalette::Highlight)
                                                   : SECONDARY_SELECTED_COLOR;
        painter.fillPath(path, fill);
    }
    painter.restore();

    if (pill.width() < NAME_WIDTH) {
        nameContext.drawText(painter, name, QRectF(pill), DrawContext::Alignment::center);
    } else {
        // Centred, an over-wide name would start left of the tile; it fills the pill.
        nameContext.drawText(painter, name, QRectF(pill).adjusted(0, 0, -nameContext.m_textHorizonRightSpace, 0),
                             DrawContext::Alignment::left);
    }
    // The whole name field's width, so that an operation's text under a short name is
    // not cut.
    drawSubText(painter, QRect(0, pill.bottom() + 1, NAME_WIDTH, pill.height()));
}

void StorageIconCollectionViewItemView::drawSubText(QPainter& painter, const QRect& rect) const
{
    const QString& text = m_subText;
    if (text.isEmpty())
        return;
    const QColor blue(Qt::blue);
    const DrawContext context(isOnDarkBackground() ? blue.lighter(170) : blue, DrawContext().m_fontSize * SUB_TEXT_SCALE);
    context.drawText(painter, text, QRectF(rect), DrawContext::Alignment::center);
}

bool StorageIconCollectionViewItemView::hitTest(QPoint point, QSize size) const
{
    if (!m_storageItem || size.isEmpty())
        return false;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        drawItem(painter, image.size(), true);
    }
    return image.rect().contains(point) && qAlpha(image.pixel(point)) > 0;
}
