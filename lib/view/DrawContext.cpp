#include "lib/view/DrawContext.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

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

struct Measured {
    QFont font;
    double height;
    double averageCharWidth;
};

Measured measured(const QFont& font)
{
    // Cells make a context per paint, in turns of a few fonts (the icon view's names
    // and their smaller second lines): each font is measured once, as measuring shapes
    // a text.
    constexpr std::size_t KEPT_FONTS = 8;
    static std::vector<Measured> fonts;
    for (const Measured& known : fonts) {
        if (known.font == font && known.font.resolveMask() == font.resolveMask())
            return known;
    }
    const QFontMetricsF metrics(attributeFont(font));
    if (fonts.size() == KEPT_FONTS)
        fonts.erase(fonts.begin());
    const double height = std::ceil(metrics.size(Qt::TextSingleLine, QStringLiteral("abcdefg")).height());
    fonts.push_back({font, height, metrics.averageCharWidth()});
    return fonts.back();
}

// QPainter::drawText turns line breaks and tabs into spaces and splits a text at
// "\x9c" into length variants before laying it out; such texts take its path.
bool isLaidOutAsItStands(const QString& text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\r' || c == u'\n' || c == u'\t' || c == QChar(0x9c);
    });
}

// How much wider than its room a text's rough width must be to go straight to the
// shortening; a guess either way only costs time.
constexpr double LIKELY_SHORTENED = 1.25;

// Text widths are compared in the text engine's 26.6 fixed point, as the shortening does.
int fixedPoint(double value)
{
    return int(value * 64.0);
}

}  // namespace

DrawContext::DrawContext(std::optional<QColor> textColor, std::optional<double> fontSize)
    : m_fontSize(fontSize.value_or(systemFontSize()))
    , m_font(systemFont(m_fontSize))
    , m_fontHeight(measured(m_font).height)
    , m_textColor(textColor.value_or(QColor(Qt::black)))
    , m_textHorizonLeftSpace(DRAW_MARGIN)
    , m_textHorizonRightSpace(DRAW_MARGIN)
    , m_averageCharWidth(measured(m_font).averageCharWidth)
{
}

DrawContext::Attributes DrawContext::attributes() const
{
    return Attributes{attributeFont(m_font), m_textColor, Qt::ElideMiddle};
}

QRectF DrawContext::room(const QRectF& rect, Alignment alignment, const std::function<double()>& measuredWidth) const
{
    const double left = m_textHorizonLeftSpace;
    const double right = m_textHorizonRightSpace;
    // The measured width only places the rectangle; an over-wide text therefore starts
    // left of its room and is shortened to the room's width.
    double x = rect.x();
    double width = rect.width();
    switch (alignment) {
    case Alignment::left:
        width = rect.width() - left;
        x = rect.x() + left;
        break;
    case Alignment::right:
        width = rect.width() - right;
        x = rect.x() + std::abs(width) - std::ceil(measuredWidth() + 2.0);
        break;
    case Alignment::center:
        width = rect.width() - (left + right);
        x = rect.x() + left + (std::abs(width) - std::ceil(measuredWidth() + 2.0)) * 0.5;
        break;
    }
    return QRectF(x, rect.y(), width, rect.height());
}

DrawContext::Placement DrawContext::place(const QString& text, const QRectF& rect, Alignment alignment) const
{
    const Attributes measuring = attributes();
    const QFontMetricsF metrics(measuring.font);
    const QRectF placed = room(rect, alignment, [&] { return metrics.horizontalAdvance(text); });
    const QString shown =
        placed.width() > 0 ? metrics.elidedText(text, measuring.lineBreakMode, placed.width()) : QString();
    return Placement{placed, shown};
}

void DrawContext::drawText(QPainter& painter, const QString& text, const QRectF& rect, Alignment alignment) const
{
    if (text.isEmpty())
        return;
    const Attributes drawing = attributes();
    painter.save();
    painter.setFont(drawing.font);
    painter.setPen(drawing.foregroundColor);
    if (!drawWhole(painter, text, rect, alignment)) {
        const Placement placement = place(text, rect, alignment);
        if (!placement.text.isEmpty())
            painter.drawText(placement.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, placement.text);
    }
    painter.restore();
}

bool DrawContext::drawWhole(QPainter& painter, const QString& text, const QRectF& rect, Alignment alignment) const
{
    // Shaping a text is most of a cell's paint, and measuring, shortening and drawing
    // each shaped it again. A text that fits is shaped once here and drawn as
    // QPainter::drawText draws one left-aligned line; anything it would treat
    // otherwise goes the general way.
    const QFont& font = painter.font();
    if (painter.layoutDirection() != Qt::LeftToRight || font.underline() || font.overline() || font.strikeOut()
        || !isLaidOutAsItStands(text))
        return false;
    // A text far wider than its room on an average character's width is shortened:
    // shaping it whole here would only add to the general way's two shapings.
    const double roughWidth = m_averageCharWidth * double(text.size());
    if (roughWidth > LIKELY_SHORTENED * room(rect, alignment, [roughWidth] { return roughWidth; }).width())
        return false;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0.0, 0.0));
    }
    layout.endLayout();
    // A line or paragraph separator would start a second line.
    if (!line.isValid() || line.textLength() != text.size())
        return false;
    const double advance = line.horizontalAdvance();
    const QRectF placed = room(rect, alignment, [advance] { return advance; });
    if (placed.width() <= 0)
        return true;
    if (fixedPoint(advance) > fixedPoint(placed.width()))
        return false;
    // QPainter::drawText clips to the rectangle when the line's box leaves it.
    const QRectF box(placed.x(), placed.y(), line.naturalTextWidth(), line.ascent() + line.descent());
    const bool clips = !placed.contains(box);
    if (clips) {
        painter.save();
        painter.setClipRect(placed, Qt::IntersectClip);
    }
    line.draw(&painter, placed.topLeft());
    if (clips)
        painter.restore();
    return true;
}
