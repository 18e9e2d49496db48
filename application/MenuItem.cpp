#include "application/MenuItem.h"

#include "lib/StringManager.h"
#include "lib/SystemInfos.h"

void MenuItem::setTitle(const QString& title) { setText(title); }

void UndoMenuItem::setTitle(const QString&) { setLocalizedTitle(this, StringID::menuItemUndo); }

void RedoMenuItem::setTitle(const QString&) { setLocalizedTitle(this, StringID::menuItemRedo); }

void setLocalizedTitle(QAction* item, StringID key)
{
    item->setText(QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), key)));
}
