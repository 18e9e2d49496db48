#include "accountwindow/HistoryListCellView.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QUuid>
#include <cmath>

#include "accountwindow/HistoryListView.h"
#include "accountwindow/HistoryThumbnailDownloader.h"
#include "lib/Constants.h"
#include "lib/FileInfo.h"
#include "lib/ImageManager.h"
#include "lib/SystemInfos.h"
#include "lib/view/DrawContext.h"
#include "platform/Dispatch.h"

namespace {

// Used only when the image is missing from the resources, so that rows keep their shape.
constexpr int FALLBACK_IMAGE_SIZE = 48;
constexpr double LINE_BOTTOMS[3] = {42, 24, 4};

QString fileName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

double lineHeight(const DrawContext& context, const QString& text)
{
    return std::ceil(QFontMetricsF(context.attributes().font).size(Qt::TextSingleLine, text).height());
}

}  // namespace

HistoryListCellView::Layout HistoryListCellView::layout(const QSizeF& bounds, const QSizeF& imageSize,
                                                        const QRectF& buttonsFrame,
                                                        const std::array<double, 3>& lineHeights)
{
    const double iw = imageSize.width();
    const double ih = imageSize.height();
    Layout layout;
    layout.image = QRectF(2 * DRAW_MARGIN, (bounds.height() - ih) * 0.5, iw, ih);
    const double tx = 2 * DRAW_MARGIN + iw + DRAW_MARGIN;
    const double tw = bounds.width() - (iw + 3 * DRAW_MARGIN) - 16;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        QRectF line(tx, LINE_BOTTOMS[i], tw, lineHeights[i]);
        if (line.intersects(buttonsFrame))
            line.setWidth(buttonsFrame.left() - tx);
        layout.lines[i] = line;
    }
    return layout;
}

std::array<QString, 3> HistoryListCellView::lineTexts(const History& history, const Account* account)
{
    const QString name = history.remotePath ? fileName(*history.remotePath) : QString();
    const QString kind = account ? QString::fromStdString(account->typeName()) : QString();
    const QString displayName = account ? QString::fromStdString(account->displayName()) : QString();
    const std::string& message =
        SystemInfos::effectiveLanguage() == Language::ja ? history.message.ja : history.message.en;
    return {name, kind + " - " + displayName,
            QString::fromStdString(FileInfo::dateText(history.date) + " " + message)};
}

const QIcon& HistoryListCellView::NO_THUMBNAIL_IMAGE()
{
    static const QIcon image = ImageManager::namedImage("HistoryNoThumbnailImage");
    return image;
}

QSize HistoryListCellView::imageSize()
{
    static const QSize size = [] {
        const QList<QSize> sizes = NO_THUMBNAIL_IMAGE().availableSizes();
        return sizes.isEmpty() ? QSize(FALLBACK_IMAGE_SIZE, FALLBACK_IMAGE_SIZE) : sizes.first();
    }();
    return size;
}

QImage HistoryListCellView::makeThumbnailImage(const std::string& path, const QSize& size)
{
    QImageReader reader(QString::fromStdString(path));
    const QImage source = reader.read();
    if (source.isNull())
        return QImage();
    // Stretched: the aspect ratio is not kept. No QPainter here: a build still running
    // on the global queue while the program quits must not need the GUI application.
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

HistoryListCellView::HistoryListCellView() = default;

void HistoryListCellView::set(HistoryListView* tableView, std::shared_ptr<History> history,
                              std::shared_ptr<Account> account)
{
    m_tableView = tableView;
    m_history = std::move(history);
    m_account = std::move(account);
    resetImage();
    update();
}

void HistoryListCellView::resetImage()
{
    m_image.reset();
    m_buildingImage = false;
    m_buildingImageID.reset();
}

QIcon HistoryListCellView::typeIcon() const
{
    const std::string typeIdentifier = FileInfo::typeIdentifier(m_history->remotePath.value_or(""));
    const QString iconName = QString::fromStdString(FileInfo::typeIconName(typeIdentifier));
    // The theme may lack the type's icon, and offscreen there is no theme at all.
    const QIcon generic = style()->standardIcon(QStyle::SP_FileIcon);
    return iconName.isEmpty() ? generic : QIcon::fromTheme(iconName, generic);
}

QIcon HistoryListCellView::buildImage()
{
    if (!m_history)
        return NO_THUMBNAIL_IMAGE();
    if (!m_history->thumbnailPath) {
        if (!m_history->remotePath)
            return NO_THUMBNAIL_IMAGE();
        return typeIcon();
    }
    if (m_image)
        return *m_image;
    if (m_buildingImage)
        return NO_THUMBNAIL_IMAGE();

    const auto path = HistoryThumbnailDownloader::thumbnailFilePath(m_history->id(), true);
    if (!path) {
        // An id that names no file of the thumbnails folder has no thumbnail to read.
        m_image = NO_THUMBNAIL_IMAGE();
        return *m_image;
    }
    const QString buildID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_buildingImage = true;
    m_buildingImageID = buildID;
    QPointer<HistoryListCellView> row(this);
    const QSize size = imageSize();
    // QImage only: QPixmap belongs to the main thread.
    platform::DispatchQueue::global()->async([row, buildID, size, path = *path] {
        QImage image = makeThumbnailImage(path, size);
        platform::DispatchQueue::main()->async([row, buildID, image = std::move(image)] {
            if (row)
                row->didBuildImage(buildID, image);
        });
    });
    return NO_THUMBNAIL_IMAGE();
}

void HistoryListCellView::didBuildImage(const QString& buildID, const QImage& image)
{
    if (m_buildingImageID != buildID)
        return;
    m_image = image.isNull() ? NO_THUMBNAIL_IMAGE() : QIcon(QPixmap::fromImage(image));
    update();
}

void HistoryListCellView::clicked()
{
    if (!m_tableView || !m_history || m_tableView->isHistorySelected(*m_history))
        return;
    m_tableView->selectHistory(m_history->id(), false);
}

void HistoryListCellView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const bool selected = m_tableView && m_history && m_tableView->isHistorySelected(*m_history);
    fillBackground(painter, QRectF(event->rect()), selected);
    if (!m_history)
        return;

    const QColor textColor = cellTextColor();
    const DrawContext normal(textColor);
    const DrawContext large(textColor, normal.m_fontSize * 1.2);
    const DrawContext* styles[3] = {&large, &normal, &normal};
    const std::array<QString, 3> texts = lineTexts(*m_history, m_account.get());
    std::array<double, 3> heights{};
    for (size_t i = 0; i < texts.size(); ++i)
        heights[i] = lineHeight(*styles[i], texts[i]);

    const double height = this->height();
    const Layout parts = layout(QSizeF(size()), QSizeF(imageSize()), hoverButtonsFrame(), heights);
    drawImage(painter, buildImage(), mirroredVertically(parts.image, height));
    for (size_t i = 0; i < texts.size(); ++i)
        styles[i]->drawText(painter, texts[i], mirroredVertically(parts.lines[i], height), DrawContext::Alignment::left);
}
