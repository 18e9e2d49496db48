// The text of a key in the interface language in use, for the account views.
#pragma once

#include <QString>

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"

inline QString accountText(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}
