// One line of text put into a rectangle, left-aligned, right-aligned or centred, and
// shortened in the middle where it does not fit. The drawn cells make one for a paint
// pass or keep one; main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

class DrawContext {
public:
    enum class Alignment { left, right, center };

    // The text attributes that go with the context: its font (kerning off), its colour
    // and middle elision.
    struct Attributes {
        QFont font;
        QColor foregroundColor;
        Qt::TextElideMode lineBreakMode = Qt::ElideMiddle;
    };

    // Where drawText puts a text: the rectangle (its width is the room, which may be
    // negative) and the text shortened to that room.
    struct Placement {
        QRectF rect;
        QString text;
    };

    // No colour means black, no size the system font size.
    explicit DrawContext(std::optional<QColor> textColor = std::nullopt,
                         std::optional<double> fontSize = std::nullopt);

    Attributes attributes() const;
    Placement place(const QString& text, const QRectF& rect, Alignment alignment) const;
    void drawText(QPainter& painter, const QString& text, const QRectF& rect, Alignment alignment) const;

    const double m_fontSize;
    const QFont m_font;
    const double m_fontHeight;
    const QColor m_textColor;
    // The only fields users change: a cell widens the left space for an icon, say.
    double m_textHorizonLeftSpace;
    double m_textHorizonRightSpace;

private:
    double m_averageCharWidth;

    // The rectangle a text of the measured width is put in (see Placement).
    QRectF room(const QRectF& rect, Alignment alignment, const std::function<double()>& measuredWidth) const;
    // Draws a text that needs no shortening from one shaping; false (nothing drawn)
    // where the general way must draw it.
    bool drawWhole(QPainter& painter, const QString& text, const QRectF& rect, Alignment alignment) const;
};
