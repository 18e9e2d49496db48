// One tile of the icon view's grid, 110 x 112 pixels: a large icon, the name on a pill
// below it and a small second line (the size, or what is being done to the item).
//
// A tile is made from its model row for one paint or one hit test: the row's item
// gives the icon, the model's texts the name and the second line. The grid's delegate
// paints with drawItem(), and the grid's hit test paints with it into an image and
// takes only the painted pixels as the tile, so clicks on empty parts fall through to
// the grid. The upload bar and the folder spinner over a tile are the grid's
// (StorageIconCollectionView).
//
// Main thread only: it reads the row's item and the grid's palette and style.
#pragma once

#include <QColor>
#include <QModelIndex>
#include <QRect>
#include <QString>
#include <memory>

class DrawContext;
class QPainter;
class QWidget;
class StorageItem;

class StorageIconCollectionViewItemView {
public:
    static constexpr int WIDTH = 110;
    static constexpr int HEIGHT = 112;
    static constexpr int ICON_AREA_SIDE = 72;
    static constexpr int ICON_SIDE = 64;
    // The room of the name and its pill.
    static constexpr int NAME_WIDTH = 109;
    static constexpr int NAME_HEIGHT = 33;
    // Between the pill's bottom and the tile's bottom.
    static constexpr int NAME_BOTTOM = 38;
    static constexpr double CORNER_RADIUS = 4.0;
    // The square behind a highlighted icon, and the pill of an unfocused view.
    static const QColor SECONDARY_SELECTED_COLOR;

    // How the grid shows the row at this moment.
    struct Look {
        // Selected, temporarily selected under the rubber band, or the drop target.
        bool highlighted = false;
        // The grid has the keyboard focus in the active window.
        bool focused = false;
    };

    // The tile of the model row `index`; `grid` gives the palette and the style.
    StorageIconCollectionViewItemView(const QModelIndex& index, Look look, const QWidget* grid);

    const std::shared_ptr<StorageItem>& storageItem() const { return m_storageItem; }

    // Paints the tile with its top left at the painter's origin. For the hit test the
    // name pill is always filled. A row without an item paints nothing.
    void drawItem(QPainter& painter, QSize size, bool forHitTest) const;
    // Whether a point of a tile of that size (tile coordinates) lies on something painted.
    bool hitTest(QPoint point, QSize size = QSize(WIDTH, HEIGHT)) const;

    // Tile geometry, y downwards.
    static QRect iconAreaRect(QSize size);
    static QRect iconBoxRect(QSize size);
    static QRect uploadBarRect(QSize size);
    // The name pill for the measured name; the second line is the same size below it.
    static QRect namePillRect(QSize size, double nameWidth, double nameHeight);

    // For the name: white on the pill of a focused view, else the cell text colour (the
    // palette's text colour on a dark background).
    DrawContext nameDrawContext() const;

private:
    bool isOnDarkBackground() const;
    void drawSubText(QPainter& painter, const QRect& rect) const;

    std::shared_ptr<StorageItem> m_storageItem;
    // As the model answers them.
    QString m_name;
    QString m_subText;
    Look m_look;
    const QWidget* m_grid;
};
