/*
 * Counts and cuts UTF-8 text by grapheme clusters using Qt's boundary finder. The text is
 * converted to UTF-16 and back, so a cut never splits a cluster.
 */
#include "vellumcrate/TextCharacters.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace TextCharacters {

std::size_t count(const std::string& text)
{
    const QString string = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    std::size_t characters = 0;
    // Each step to the next boundary closes one cluster, and -1 means the end has been passed.
    while (finder.toNextBoundary() != -1)
        ++characters;
    return characters;
}

std::string leading(const std::string& text, std::size_t count)
{
    const QString string = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    for (std::size_t i = 0; i < count; ++i) {
        if (finder.toNextBoundary() == -1)
            return text;
    }
    return string.left(finder.position()).toStdString();
}

}  // namespace TextCharacters
