// What the folder views paint of a file's kind: the icon (the desktop icon theme's icon
// of the type its name's extension stands for, or the style's generic file icon where
// the theme has none) and the type's description. Looked up once per extension (and
// theme, style or locale): a big folder paints the same few kinds over and over, and
// each lookup reads the MIME database, an icon lookup also decodes images.
// Main thread only.
#pragma once

#include <QIcon>
#include <string>

class QWidget;

namespace filekind {

// `widget` gives the style of the generic icon (the application's without one).
QIcon icon(const std::string& displayName, const QWidget* widget);
// FileInfo::typeDescription of the name's type; empty for an unknown one.
std::string description(const std::string& displayName);

}  // namespace filekind
