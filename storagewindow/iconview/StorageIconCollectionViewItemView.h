// One tile of the icon view's grid, 110 x 112 pixels: a large icon, the name on a pill
// below it and a small second line (the size, or what is being done to the item).
// drawItem() is its one renderer: the grid's delegate paints with it, and the grid's
// hit test paints with it into an image and takes only the painted pixels as the tile,
// so clicks on empty parts fall through to the grid.
//
// The tile carries two optional overlays, mouse-transparent widgets on the grid's
// viewport: the upload bar while the shown item uploads (it follows whatever item the
// tile shows) and the folder spinner while the icon view lists the folder before
// opening it (the icon view removes it).
//
// Owned by its StorageIconCollectionViewItem (Qt parent); its overlays are children
// of the grid's viewport and go with the tile. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <memory>

#include "storagewindow/StorageViewCellProgressIndicator.h"

class QPainter;
class QWidget;
class StorageItem;
class StorageIconCollectionViewItem;
class DrawContext;

class StorageIconCollectionViewItemView : public QObject {
    Q_OBJECT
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

    // `overlayParent` takes the overlays (the grid's viewport).
    StorageIconCollectionViewItemView(QWidget* overlayParent, QObject* parent = nullptr);
    ~StorageIconCollectionViewItemView() override;

    // Shows the item and matches the upload bar to it; the spinner stays.
    void setStorageItem(const std::shared_ptr<StorageItem>& item, StorageIconCollectionViewItem* collectionViewItem);
    const std::shared_ptr<StorageItem>& storageItem() const { return m_storageItem; }
    // Where the tile now is on the overlay parent; the overlays follow.
    void setFrame(const QRect& frame);
    // On a grid, its row's place there (the grid moves only the tiles with overlays as
    // it scrolls); else the frame last set.
    QRect frame() const;
    bool hasOverlays() const { return m_uploadProgressIndicator || m_folderProgressIndicator; }

    void showFolderProgress();
    void hideFolderProgress();
    QWidget* folderProgressIndicator() const { return m_folderProgressIndicator; }
    StorageViewCellProgressIndicator* uploadProgressIndicator() const { return m_uploadProgressIndicator; }

    // Paints the tile with its top left at the painter's origin. For the hit test the
    // name pill is always filled.
    void drawItem(QPainter& painter, QSize size, bool forHitTest) const;
    // Whether a point of the tile (tile coordinates) lies on something painted.
    bool hitTest(QPoint point) const;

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
    // Tells the grid a new overlay has to follow the scrolling.
    void noteOverlay() const;
    bool isHighlighted() const;
    bool isInFocusedView() const;
    bool isOnDarkBackground() const;
    void drawSubText(QPainter& painter, const QRect& rect) const;

    std::shared_ptr<StorageItem> m_storageItem;
    QPointer<StorageIconCollectionViewItem> m_collectionViewItem;
    QPointer<QWidget> m_overlayParent;
    QPointer<StorageViewCellProgressIndicator> m_uploadProgressIndicator;
    QPointer<QWidget> m_folderProgressIndicator;
    QRect m_frame;
};
