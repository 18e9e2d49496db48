// The base of the account window's drawn cells: a row of small image buttons, the
// hover buttons, at the cell's right edge. They are hidden while the pointer is
// outside the cell and shown once it enters; each runs the handler given when it was
// added. A subclass fills its buttons in the setter that gives the cell its content:
// removeHoverButtons, then addHoverButton for each, in order (the last is rightmost).
//
// Pressing a button calls clicked() first (the subclass selects its row), then the
// button tracks the press; the handler runs when it is released over the button.
//
// Drawing helpers for the subclasses: the cells work out where their parts go with y
// measured up from the cell's bottom edge, the numbers their layouts are given in, and
// mirroredVertically() turns each rectangle into Qt's widget coordinates (y down from
// the top) as they draw.
//
// The cell owns its buttons (child widgets) and their handlers. Main thread only.
#pragma once

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QToolButton>
#include <functional>
#include <vector>

#include "lib/view/TableCellViewBase.h"

class QIcon;
class QPainter;

class AccountCellViewBase : public TableSimpleCellViewBase {
public:
    static constexpr int HOVER_BUTTON_SIZE = 24;
    // The account kinds' images have no size of their own here.
    static constexpr double KIND_IMAGE_SIZE = 32.0;

    struct HoverButtonInfo {
        QString id;  // the button's object name, a fresh UUID
        QSizeF size;
        std::function<void()> handler;
    };

    // A frameless button that shows only its image.
    class HoverButton : public QToolButton {
    public:
        explicit HoverButton(AccountCellViewBase* cellView);

        QPointer<AccountCellViewBase> cellView;

    protected:
        void mousePressEvent(QMouseEvent* event) override;
        void paintEvent(QPaintEvent* event) override;
    };

    explicit AccountCellViewBase(QWidget* parent = nullptr);

    // Adds a hidden button showing `image`; it appears at the next Enter.
    void addHoverButton(const QIcon& image, std::function<void()> handler);
    virtual void removeHoverButtons();
    // The area the shown buttons take, y measured up from the bottom edge: from the
    // leftmost button to the right edge, from the bottom edge to the buttons' top; (width, 0, 0, 0) while hidden or
    // without buttons. Texts end at its left edge.
    virtual QRectF hoverButtonsFrame() const;
    virtual void setHoverButtonsVisible(bool visible);
    // In the order they were added.
    virtual std::vector<QAbstractButton*> hoverButtons() const;
    // A hover button was pressed.
    virtual void clicked() {}

    const std::vector<HoverButtonInfo>& hoverButtonInfos() const { return m_hoverButtonInfos; }

    // The rectangle mirrored top to bottom in a cell `height` high: y measured up from
    // the bottom edge becomes Qt's y down from the top, and back.
    static QRectF mirroredVertically(const QRectF& rect, double height);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    // The selected row's background is the palette's Highlight, any other Base.
    void fillBackground(QPainter& painter, const QRectF& rect, bool selected) const;
    // The cells' dark grey text, or the palette's text colour where the background is
    // dark, so that the texts stay readable under a dark palette.
    QColor cellTextColor() const;
    // An image drawn at `rect` (widget coordinates) in the image's own size there.
    static void drawImage(QPainter& painter, const QIcon& image, const QRectF& rect);

private:
    void layoutHoverButtons();
    void hoverButtonClicked(const QObject* sender);

    std::vector<HoverButtonInfo> m_hoverButtonInfos;
};
