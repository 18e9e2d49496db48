#include "lib/view/DrawContext.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>

#include "lib/Constants.h"

namespace {

double systemFontSize()
{
    const QFont font = QGuiApplication::font();
    // A font set in pixels reports no point size; ask what it resolves to instead.
    return font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
}

QFont systemFont(double size)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(size);
    return font;
}

// The font as the attributes carry it: no kerning, so a text measures the same
// whatever its neighbours.
QFont attributeFont(QFont font)
{
    font.setKerning(false);
    return font;
}

double measuredHeight(const QFont& font)
{
    // Cells make a context per paint: the last font's height is kept, as measuring
    // shapes a text.
    static QFont lastFont;
    static double lastHeight = -1;
    if (lastHeight < 0 || font != lastFont || font.resolveMask() != lastFont.resolveMask()) {
        lastFont = font;
        lastHeight = std::ceil(QFontMetricsF(attributeFont(font)).size(Qt::TextSingleLine, QStringLiteral("abcdefg")).height());
    }
    return lastHeight;
}

}  // namespace

DrawContext::DrawContext(std::optional<QColor> textColor, std::optional<double> fontSize)
    : m_fontSize(fontSize.value_or(systemFontSize()))
    , m_font(systemFont(m_fontSize))
    , m_fontHeight(measuredHeight(m_font))
    , m_textColor(textColor.value_or(QColor(Qt::black)))
    , m_textHorizonLeftSpace(DRAW_MARGIN)
    , m_textHorizonRightSpace(DRAW_MARGIN)
{
}

DrawContext::Attributes DrawContext::attributes() const
{
    return Attributes{attributeFont(m_font), m_textColor, Qt::ElideMiddle};
}

DrawContext::Placement DrawContext::place(const QString& text, const QRectF& rect, Alignment alignment) const
{
    const double left = m_textHorizonLeftSpace;
    const double right = m_textHorizonRightSpace;
    const Attributes measuring = attributes();
    const QFontMetricsF metrics(measuring.font);
    // The measured width only places the rectangle; an over-wide text therefore starts
    // left of its room and is shortened to the room's width.
    const auto measured = [&] { return std::ceil(metrics.horizontalAdvance(text) + 2.0); };

    double x = rect.x();
    double room = rect.width();
    switch (alignment) {
    case Alignment::left:
        room = rect.width() - left;
        x = rect.x() + left;
        break;
    case Alignment::right:
        room = rect.width() - right;
        x = rect.x() + std::abs(room) - measured();
        break;
    case Alignment::center:
        room = rect.width() - (left + right);
        x = rect.x() + left + (std::abs(room) - measured()) * 0.5;
        break;
    }

    const QString shown = room > 0 ? metrics.elidedText(text, measuring.lineBreakMode, room) : QString();
    return Placement{QRectF(x, rect.y(), room, rect.height()), shown};
}

void DrawContext::drawText(QPainter& painter, const QString& text, const QRectF& rect, Alignment alignment) const
{
    const Placement placement = place(text, rect, alignment);
    if (placement.text.isEmpty())
        return;
    const Attributes drawing = attributes();
    painter.save();
    painter.setFont(drawing.font);
    painter.setPen(drawing.foregroundColor);
    painter.drawText(placement.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, placement.text);
    painter.restore();
}
