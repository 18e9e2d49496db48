#include "application/ApplicationIdentity.h"

#include <QApplication>

#include "lib/BundleIdentifier.h"
#include "lib/ImageManager.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"

void applyApplicationIdentity()
{
    // Without a display name Qt titles an untitled window after the executable, "quillmere".
    QGuiApplication::setApplicationDisplayName(
        QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::applicationName)));
    // The installed desktop entry is named after the bundle identifier.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationBundleIdentifier));
    QApplication::setWindowIcon(ImageManager::namedImage("QuillmereLogoImage"));
}
