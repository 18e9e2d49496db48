#include "storagewindow/listview/StorageListCellView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <cmath>

#include "lib/Constants.h"
#include "lib/ImageManager.h"
#include "storage/StorageItem.h"
#include "storagewindow/FileKind.h"
#include "storagewindow/StorageItemRole.h"
#include "storagewindow/StorageViewCellProgressIndicator.h"
#include "storagewindow/StorageViewType.h"

namespace {

// Space between the icon's square and the name.
constexpr double ICON_TEXT_GAP = 4.0;
// Rows leave this much around a line of text.
constexpr int ROW_PADDING = 4;

bool isUploading(const StorageItem& item)
{
    return item.state() == StorageItemState::uploading;
}

}  // namespace

StorageListCellView::StorageListCellView(QObject* parent) : QStyledItemDelegate(parent) {}

DrawContext StorageListCellView::drawContext(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool highlighted = view && storageItemAt(index) && view->window()->isActiveWindow()
                             && QApplication::focusWidget() == view && view->selectionModel()
                             && view->selectionModel()->isSelected(index.siblingAtColumn(0));
    // The near-black text would vanish on a dark palette's rows; there it takes the
    // palette's own text colour.
    const bool darkRows = option.palette.color(QPalette::Base).lightnessF() < 0.5;
    const QColor plain = darkRows ? option.palette.color(QPalette::Text) : TEXT_COLOR;
    DrawContext context(highlighted ? QColor(Qt::white) : plain);
    context.m_textHorizonLeftSpace = TEXT_INSET;
    context.m_textHorizonRightSpace = TEXT_INSET;
    return context;
}

void StorageListCellView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
    const auto item = storageItemAt(index);
    if (!item)
        return;
    painter->save();
    painter->setClipRect(option.rect);
    drawCell(*painter, option, index, *item);
    painter->restore();
}

QSize StorageListCellView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    const int height = int(std::ceil(DrawContext().m_fontHeight)) + ROW_PADDING;
    return QSize(base.width(), std::max(base.height(), height));
}

QRectF StorageListCellView::textRect(const QRect& cell)
{
    return QRectF(cell).translated(0.0, 1.0);
}

QRect StorageListNameCellView::progressIndicatorRect(const QRect& cell)
{
    const int side = int(std::ceil(0.8 * cell.height()));
    return QRect(cell.x() + cell.width() - side, cell.y() + int(std::floor((cell.height() - side) * 0.5)), side, side);
}

void StorageListNameCellView::setItem(QAbstractItemView& view, const QModelIndex& index) const
{
    const QModelIndex nameIndex = index.siblingAtColumn(0);
    const auto item = storageItemAt(nameIndex);
    auto* indicator = qobject_cast<StorageViewCellProgressIndicator*>(view.indexWidget(nameIndex));
    const bool uploading = item && isUploading(*item);
    if (indicator && (!uploading || indicator->storageItem() != item)) {
        view.setIndexWidget(nameIndex, nullptr);
        // At once, not later: its polling ends with it.
        delete indicator;
        indicator = nullptr;
    }
    if (!uploading)
        return;
    if (!indicator) {
        indicator = new StorageViewCellProgressIndicator(progressIndicatorRect(view.visualRect(nameIndex)),
                                                         StorageViewCellProgressIndicator::Style::spinning, item);
        view.setIndexWidget(nameIndex, indicator);
    }
    indicator->setValue(item->uploadProgress().value_or(0.0));
}

void StorageListNameCellView::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex&) const
{
    editor->setGeometry(progressIndicatorRect(option.rect));
}

void StorageListNameCellView::drawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                       const StorageItem& item) const
{
    DrawContext context = drawContext(option, index);
    const double side = context.m_fontHeight;
    const QRect cell = option.rect;

    const QIcon icon = item.isFolder() ? ImageManager::shared().image(ImageID::folder)
                                       : filekind::icon(item.displayName(), option.widget);
    const QSize natural = icon.actualSize(QSize(256, 256));
    if (!natural.isEmpty()) {
        // Fitted into a side x side square, keeping the icon's proportions.
        const double ratio = double(natural.width()) / natural.height();
        const double drawnWidth = ratio < 1.0 ? std::ceil(side * ratio) : side;
        const double drawnHeight = ratio < 1.0 ? side : std::ceil(side / ratio);
        const QRectF iconRect(cell.x() + std::ceil((side - drawnWidth) * 0.5 + TEXT_INSET),
                              cell.y() + std::ceil((cell.height() - drawnHeight) * 0.5), std::ceil(drawnWidth),
                              std::ceil(drawnHeight));
        const qreal ratioOfDevice = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QPixmap pixmap = icon.pixmap(iconRect.size().toSize(), ratioOfDevice);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(iconRect, pixmap, QRectF(pixmap.rect()));
    }

    context.m_textHorizonLeftSpace = side + TEXT_INSET + ICON_TEXT_GAP;
    context.m_textHorizonRightSpace = 0.0;
    QRectF rect = textRect(cell);
    if (isUploading(item))
        rect.setWidth(rect.width() - progressIndicatorRect(cell).width());
    context.drawText(painter, index.data(Qt::DisplayRole).toString(), rect, DrawContext::Alignment::left);
}

void StorageListCellView::drawModelText(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                        DrawContext::Alignment alignment) const
{
    drawContext(option, index).drawText(painter, index.data(Qt::DisplayRole).toString(), textRect(option.rect),
                                        alignment);
}

void StorageListDateCellView::drawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                       const StorageItem&) const
{
    drawModelText(painter, option, index, DrawContext::Alignment::left);
}

void StorageListSizeCellView::drawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                       const StorageItem&) const
{
    drawModelText(painter, option, index, DrawContext::Alignment::right);
}

void StorageListTypeCellView::drawCell(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                       const StorageItem&) const
{
    drawModelText(painter, option, index, DrawContext::Alignment::left);
}
