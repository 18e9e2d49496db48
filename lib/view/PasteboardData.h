// Drag data as the lists see it: a map from pasteboard type to a list of texts, and
// its form in Qt's MIME data. File names (PBOARD_TYPE_FILENAMES) travel as file URLs
// and URLs (PBOARD_TYPE_URL) as URLs, both in text/uri-list, so other programs
// understand them; any other type travels as a MIME format of its own holding a JSON
// array of strings.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

class QMimeData;

using PasteboardItems = std::map<QString, QStringList>;

// The MIME format that carries a pasteboard type.
QString mimeFormat(const QString& pasteboardType);
// New MIME data holding the items; the caller owns it.
QMimeData* makeMimeData(const PasteboardItems& items);
// Puts the texts into the data under the type, in place of what the type held there.
// File names or URLs replace the data's whole URL list.
void setPropertyList(QMimeData& data, const QString& pasteboardType, const QStringList& texts);
// The texts stored for a type; none when the data does not carry it.
std::optional<QStringList> propertyList(const QMimeData& data, const QString& pasteboardType);
bool hasPasteboardType(const QMimeData& data, const QString& pasteboardType);
