#include "storagewindow/iconview/StorageIconCollectionViewItemView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "lib/Constants.h"
#include "lib/FileInfo.h"
#include "lib/ImageManager.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/DrawContext.h"
#include "storage/StorageItem.h"
#include "storagewindow/FileKind.h"
#include "storagewindow/StorageViewCellProgressIndicator.h"
#include "storagewindow/WaitingView.h"
#include "storagewindow/iconview/StorageIconCollectionView.h"

namespace {

constexpr double SUB_TEXT_SCALE = 0.8;

QIcon tileIcon(const StorageItem& item, const QWidget* widget)
{
    if (item.isFolder())
        return ImageManager::shared().image(ImageID::folder);
    return filekind::icon(item.displayName(), widget);
}

QString localized(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

}  // namespace

const QColor StorageIconCollectionViewItemView::SECONDARY_SELECTED_COLOR = QColor(0xdc, 0xdc, 0xdc);

StorageIconCollectionViewItemView::StorageIconCollectionViewItemView(QWidget* overlayParent, QObject* parent)
    : QObject(parent), m_overlayParent(overlayParent), m_frame(0, 0, WIDTH, HEIGHT)
{
}

StorageIconCollectionViewItemView::~StorageIconCollectionViewItemView()
{
    delete m_uploadProgressIndicator.data();
    delete m_folderProgressIndicator.data();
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

void StorageIconCollectionViewItemView::setStorageItem(const std::shared_ptr<StorageItem>& item,
                                                       StorageIconCollectionViewItem* collectionViewItem)
{
    m_storageItem = item;
    m_collectionViewItem = collectionViewItem;
    const bool uploading = item && item->state() == StorageItemState::uploading;
    if (m_uploadProgressIndicator && (!uploading || m_uploadProgressIndicator->storageItem() != item))
        // At once, not later: its polling ends with it.
        delete m_uploadProgressIndicator.data();
    if (!uploading)
        return;
    if (!m_uploadProgressIndicator && m_overlayParent) {
        m_uploadProgressIndicator = new StorageViewCellProgressIndicator(
            uploadBarRect(frame().size()).translated(frame().topLeft()), StorageViewCellProgressIndicator::Style::bar,
            item, m_overlayParent);
        m_uploadProgressIndicator->show();
        noteOverlay();
    }
    if (m_uploadProgressIndicator)
        m_uploadProgressIndicator->setValue(item->uploadProgress().value_or(0.0));
}

QRect StorageIconCollectionViewItemView::frame() const
{
    if (m_collectionViewItem) {
        const StorageIconCollectionView* grid = m_collectionViewItem->collectionView();
        if (const QModelIndex index = grid && grid->model() ? grid->model()->index(m_collectionViewItem->row(), 0)
                                                            : QModelIndex();
            index.isValid())
            return grid->visualRect(index);
    }
    return m_frame;
}

void StorageIconCollectionViewItemView::noteOverlay() const
{
    if (m_collectionViewItem && m_collectionViewItem->collectionView())
        m_collectionViewItem->collectionView()->noteTileOverlay();
}

void StorageIconCollectionViewItemView::setFrame(const QRect& frame)
{
    m_frame = frame;
    if (m_uploadProgressIndicator)
        m_uploadProgressIndicator->setGeometry(uploadBarRect(frame.size()).translated(frame.topLeft()));
    if (m_folderProgressIndicator)
        m_folderProgressIndicator->setGeometry(iconAreaRect(frame.size()).translated(frame.topLeft()));
}

void StorageIconCollectionViewItemView::showFolderProgress()
{
    if (m_folderProgressIndicator || !m_overlayParent)
        return;
    auto* spinner = new QWidget(m_overlayParent);
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner->setGeometry(iconAreaRect(frame().size()).translated(frame().topLeft()));
    new WaitingView(spinner);
    spinner->show();
    m_folderProgressIndicator = spinner;
    noteOverlay();
}

void StorageIconCollectionViewItemView::hideFolderProgress()
{
    delete m_folderProgressIndicator.data();
}

bool StorageIconCollectionViewItemView::isHighlighted() const
{
    return m_collectionViewItem
           && (m_collectionViewItem->isSelected() || m_collectionViewItem->isTemporarySelected()
               || m_collectionViewItem->isDropTarget());
}

bool StorageIconCollectionViewItemView::isInFocusedView() const
{
    const StorageIconCollectionView* grid = m_collectionViewItem ? m_collectionViewItem->collectionView() : nullptr;
    return grid && grid->isFocusedGrid();
}

bool StorageIconCollectionViewItemView::isOnDarkBackground() const
{
    const StorageIconCollectionView* grid = m_collectionViewItem ? m_collectionViewItem->collectionView() : nullptr;
    return grid && grid->palette().color(QPalette::Base).lightness() < 128;
}

DrawContext StorageIconCollectionViewItemView::nameDrawContext() const
{
    const bool highlighted = isHighlighted();
    if (highlighted && isInFocusedView())
        return DrawContext(QColor(Qt::white));
    // The dark grey would vanish on a dark palette's background, though not on the pill.
    if (!highlighted && isOnDarkBackground())
        return DrawContext(m_collectionViewItem->collectionView()->palette().color(QPalette::Text));
    return DrawContext(TEXT_COLOR);
}

void StorageIconCollectionViewItemView::drawItem(QPainter& painter, QSize size, bool forHitTest) const
{
    if (!m_storageItem)
        return;
    const StorageItem& item = *m_storageItem;
    const DrawContext nameContext = nameDrawContext();
    const bool highlighted = isHighlighted();
    const bool focused = isInFocusedView();
    const StorageIconCollectionView* grid = m_collectionViewItem ? m_collectionViewItem->collectionView() : nullptr;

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

    const QString name = QString::fromStdString(item.displayName());
    const QFontMetricsF metrics(nameContext.attributes().font);
    const QRect pill = namePillRect(size, metrics.horizontalAdvance(name), metrics.height());
    if (highlighted || forHitTest) {
        QPainterPath path;
        path.addRoundedRect(QRectF(pill), CORNER_RADIUS, CORNER_RADIUS);
        const QColor fill = focused && grid ? grid->palette().color(QPalette::Active, QPalette::Highlight)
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
    const StorageItem& item = *m_storageItem;
    QString text;
    switch (item.state()) {
    case StorageItemState::creating:
        text = localized(StringID::storageViewCreatingTitle);
        break;
    case StorageItemState::deleting:
        text = localized(StringID::storageViewDeletingTitle);
        break;
    case StorageItemState::uploading:
        text = localized(StringID::storageViewUploadingTitle);
        break;
    case StorageItemState::renaming:
        text = localized(StringID::storageViewRenamingTitle);
        break;
    case StorageItemState::normal:
        if (!item.isFolder())
            if (const auto size = item.size())
                text = QString::fromStdString(FileInfo::sizeText(*size));
        break;
    }
    if (text.isEmpty())
        return;
    const QColor blue(Qt::blue);
    const DrawContext context(isOnDarkBackground() ? blue.lighter(170) : blue, DrawContext().m_fontSize * SUB_TEXT_SCALE);
    context.drawText(painter, text, QRectF(rect), DrawContext::Alignment::center);
}

bool StorageIconCollectionViewItemView::hitTest(QPoint point) const
{
    if (!m_storageItem)
        return false;
    QImage image(frame().size().isEmpty() ? QSize(WIDTH, HEIGHT) : frame().size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        drawItem(painter, image.size(), true);
    }
    return image.rect().contains(point) && qAlpha(image.pixel(point)) > 0;
}
