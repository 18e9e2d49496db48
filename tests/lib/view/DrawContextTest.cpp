#include "lib/view/DrawContext.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Alignment = DrawContext::Alignment;

double advance(const DrawContext& context, const QString& text)
{
    return QFontMetricsF(context.attributes().font).horizontalAdvance(text);
}

// The width that places a right-aligned or centred text.
double placedWidth(const DrawContext& context, const QString& text)
{
    return std::ceil(advance(context, text) + 2.0);
}

TEST(DrawContextTest, DefaultsAreBlackSystemFontAndMargins)
{
    const DrawContext context;
    const QFont system = QGuiApplication::font();
    EXPECT_DOUBLE_EQ(context.m_fontSize, system.pointSizeF());
    EXPECT_EQ(context.m_font.family(), system.family());
    EXPECT_DOUBLE_EQ(context.m_font.pointSizeF(), system.pointSizeF());
    EXPECT_EQ(context.m_textColor, QColor(Qt::black));
    EXPECT_DOUBLE_EQ(context.m_textHorizonLeftSpace, 4.0);
    EXPECT_DOUBLE_EQ(context.m_textHorizonRightSpace, 4.0);

    const DrawContext::Attributes attributes = context.attributes();
    EXPECT_FALSE(attributes.font.kerning());
    EXPECT_EQ(attributes.foregroundColor, QColor(Qt::black));
    EXPECT_EQ(attributes.lineBreakMode, Qt::ElideMiddle);
    const double height = QFontMetricsF(attributes.font).size(Qt::TextSingleLine, "abcdefg").height();
    EXPECT_DOUBLE_EQ(context.m_fontHeight, std::ceil(height));
    EXPECT_GT(context.m_fontHeight, 0.0);
}

TEST(DrawContextTest, GivenColourAndSizeAreKept)
{
    const DrawContext small(QColor(Qt::red), 9.0);
    const DrawContext large(QColor(Qt::red), 30.0);
    EXPECT_DOUBLE_EQ(large.m_fontSize, 30.0);
    EXPECT_DOUBLE_EQ(large.m_font.pointSizeF(), 30.0);
    EXPECT_EQ(large.attributes().foregroundColor, QColor(Qt::red));
    EXPECT_GT(large.m_fontHeight, small.m_fontHeight);
}

TEST(DrawContextTest, PlacementFollowsAlignment)
{
    DrawContext context;
    const QString longText(80, QChar('M'));
    struct Case {
        const char* name;
        QString text;
        QRectF rect;
        double left, right;
        Alignment alignment;
        double x, width;  // expected drawing rectangle
    };
    const double tw = placedWidth(context, "Queue");
    const double longTw = placedWidth(context, longText);
    const Case cases[] = {
        {"left starts after the left space", "Queue", {10, 20, 200, 30}, 4, 4, Alignment::left, 14, 196},
        {"left ignores the right space", "Queue", {10, 20, 200, 30}, 6, 50, Alignment::left, 16, 194},
        {"left does not move a long text", longText, {10, 20, 200, 30}, 4, 4, Alignment::left, 14, 196},
        {"right ends at the right space", "Queue", {10, 20, 200, 30}, 4, 4, Alignment::right, 10 + 196 - tw, 196},
        {"right ignores the left space", "Queue", {10, 20, 200, 30}, 90, 0, Alignment::right, 10 + 200 - tw, 200},
        {"right empty text measures 2", "", {10, 20, 200, 30}, 4, 4, Alignment::right, 10 + 196 - 2.0, 196},
        {"right over-wide starts left by the overflow", longText, {10, 20, 200, 30}, 4, 4, Alignment::right,
         10 + 196 - longTw, 196},
        {"centre sits in the middle of the room", "Queue", {10, 20, 200, 30}, 4, 4, Alignment::center,
         14 + (192 - tw) * 0.5, 192},
        {"centre with uneven spaces", "Queue", {0, 0, 300, 30}, 40, 10, Alignment::center,
         40 + (250 - tw) * 0.5, 250},
        {"centre over-wide starts left by half the overflow", longText, {10, 20, 200, 30}, 4, 4,
         Alignment::center, 14 + (192 - longTw) * 0.5, 192},
        {"centre with spaces wider than the rectangle", "Queue", {10, 20, 5, 30}, 4, 4, Alignment::center,
         14 + (3 - tw) * 0.5, -3},
        {"right with a space wider than the rectangle", "Queue", {10, 20, 3, 30}, 4, 4, Alignment::right,
         10 + 1 - tw, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context.m_textHorizonLeftSpace = c.left;
        context.m_textHorizonRightSpace = c.right;
        const DrawContext::Placement placement = context.place(c.text, c.rect, c.alignment);
        EXPECT_DOUBLE_EQ(placement.rect.x(), c.x);
        EXPECT_DOUBLE_EQ(placement.rect.width(), c.width);
        EXPECT_DOUBLE_EQ(placement.rect.y(), c.rect.y());
        EXPECT_DOUBLE_EQ(placement.rect.height(), c.rect.height());
        if (c.width <= 0) {
            EXPECT_TRUE(placement.text.isEmpty());
        }
    }
    EXPECT_LT(10 + 196 - longTw, 10.0) << "the over-wide text must really overflow";
}

TEST(DrawContextTest, LongTextKeepsHeadAndTailAroundAnEllipsis)
{
    const DrawContext context;
    const QString text = "Beginning-" + QString(200, QChar('x')) + "-Ending.txt";
    const QRectF rect(0, 0, 200, 30);
    for (Alignment alignment : {Alignment::left, Alignment::right, Alignment::center}) {
        const DrawContext::Placement placement = context.place(text, rect, alignment);
        EXPECT_TRUE(placement.text.startsWith("Beg")) << placement.text.toStdString();
        EXPECT_TRUE(placement.text.endsWith("txt")) << placement.text.toStdString();
        EXPECT_TRUE(placement.text.contains(QChar(0x2026)));
        EXPECT_LT(placement.text.size(), text.size());
        EXPECT_LE(advance(context, placement.text), placement.rect.width());
    }
    EXPECT_EQ(context.place("short.txt", rect, Alignment::right).text, "short.txt");
}

TEST(DrawContextTest, DrawnTextLandsInItsPlaceInItsColour)
{
    const DrawContext context(QColor(Qt::red), 14.0);
    QImage image(300, 40, QImage::Format_ARGB32);
    for (Alignment alignment : {Alignment::left, Alignment::right, Alignment::center}) {
        image.fill(Qt::white);
        const QRectF rect(0, 0, 300, 40);
        {
            QPainter painter(&image);
            context.drawText(painter, "Hello", rect, alignment);
        }
        const DrawContext::Placement placement = context.place("Hello", rect, alignment);
        const double inkEnd = placement.rect.x() + advance(context, "Hello");
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel == QColor(Qt::white))
                    continue;
                ++inked;
                EXPECT_GE(pixel.red(), pixel.green());
                EXPECT_GE(x, std::floor(placement.rect.x()) - 1);
                EXPECT_LE(x, std::ceil(inkEnd) + 1);
            }
        }
        EXPECT_GT(inked, 20);
    }
}

TEST(DrawContextTest, DrawnTextIsPixelForPixelTheShortenedTextAsQPainterDrawsIt)
{
    // What drawText always drew: the placement's text by QPainter::drawText. Texts
    // that fit, that fit exactly, that just miss and that are shortened; with spaces
    // at either end, in other scripts, with line breaks, tabs and length variants.
    const QString texts[] = {"Hello",
                             "report 2024-01-15 final.txt",
                             "  leading spaces",
                             "trailing spaces  ",
                             QString::fromUtf8("\xC3\x85ngstr\xC3\xB6m A\xCC\x8Angstr\xC3\xB6m"),
                             QString::fromUtf8("\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA file.txt"),
                             QString::fromUtf8("\xD9\x85\xD9\x84\xD9\x81.txt"),
                             QString::fromUtf8("\xE6\xBC\xA2\xE5\xAD\x97\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"),
                             "tab\there",
                             "line\nbreak\rhere",
                             QString("one") + QChar(0x2028) + "two",
                             QString("long variant") + QChar(0x9c) + "short",
                             "Tom & Jerry",
                             "Beginning-" + QString(120, QChar('x')) + "-Ending.txt"};
    DrawContext context(QColor(Qt::darkBlue), 13.0);
    context.m_textHorizonLeftSpace = 6.0;
    context.m_textHorizonRightSpace = 3.0;
    const DrawContext::Attributes attributes = context.attributes();
    const QFontMetricsF metrics(attributes.font);
    const auto paint = [&](auto draw, Qt::LayoutDirection direction) {
        QImage image(420, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setLayoutDirection(direction);
        draw(painter);
        return image;
    };
    for (const QString& text : texts) {
        const double advance = metrics.horizontalAdvance(text);
        // Room for the whole text, for exactly it, for a 64th less, and for far less.
        for (const double room : {advance + 40.0, advance, advance - 1.0 / 64.0, advance - 0.5, 60.0}) {
            for (Alignment alignment : {Alignment::left, Alignment::right, Alignment::center}) {
                const double left = context.m_textHorizonLeftSpace;
                const double right = context.m_textHorizonRightSpace;
                const double sides = alignment == Alignment::left ? left : alignment == Alignment::right ? right : left + right;
                // A rectangle lower than the line cuts it.
                for (const double height : {22.0, 9.0}) {
                    const QRectF rect(7.0, 3.0, std::min(room, 400.0) + sides, height);
                    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                        SCOPED_TRACE(text.toStdString() + " room " + std::to_string(room) + " height "
                                     + std::to_string(height) + " alignment " + std::to_string(int(alignment))
                                     + " direction " + std::to_string(int(direction)));
                        const QImage drawn =
                            paint([&](QPainter& p) { context.drawText(p, text, rect, alignment); }, direction);
                        const QImage expected = paint(
                            [&](QPainter& p) {
                                const DrawContext::Placement placement = context.place(text, rect, alignment);
                                p.setFont(attributes.font);
                                p.setPen(attributes.foregroundColor);
                                p.drawText(placement.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                                           placement.text);
                            },
                            direction);
                        EXPECT_TRUE(drawn == expected);
                    }
                }
            }
        }
    }
}

}  // namespace
