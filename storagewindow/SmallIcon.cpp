#include "storagewindow/SmallIcon.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace smallicon {

QIcon make(const QIcon& image)
{
    if (image.isNull())
        return QIcon();
    // Its largest size, drawn down: QIcon::pixmap never scales a small image up.
    QList<QSize> sizes = image.availableSizes();
    QSize source(64, 64);
    if (!sizes.isEmpty())
        source = *std::max_element(sizes.begin(), sizes.end(),
                                   [](const QSize& a, const QSize& b) { return a.width() * a.height() < b.width() * b.height(); });
    const QPixmap whole = image.pixmap(source);
    QPixmap small(SIDE, SIDE);
    small.fill(Qt::transparent);
    QPainter painter(&small);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(0, 0, SIDE, SIDE), whole, whole.rect());
    painter.end();
    return QIcon(small);
}

}  // namespace smallicon
