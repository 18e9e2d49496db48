#include "lib/KeyCode.h"

#include <QKeyEvent>
#include <QTextBoundaryFinder>

namespace {

// Keys beyond this are Qt's named keys (arrows, function keys, dead keys), not characters.
constexpr int LAST_CHARACTER_KEY = 0x10FFFF;

bool isPrintable(const QString& text)
{
    return !text.isEmpty() && text.at(0).category() != QChar::Other_Control;
}

}  // namespace

std::optional<QString> KeyCode::character(const QKeyEvent& event)
{
    // With Control held the text is a control character: the key names the character
    // then. Key codes carry no case, so Shift comes from the text whenever it has one.
    QString text = event.text();
    if (!isPrintable(text)) {
        const int key = event.key();
        if (key < ' ' || key > LAST_CHARACTER_KEY || key == Qt::Key_Delete)
            return std::nullopt;
        text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&key), 1);
    }
    const QString upper = text.toUpper();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, upper);
    const qsizetype end = finder.toNextBoundary();
    if (end <= 0)
        return std::nullopt;
    return upper.left(end);
}
