#include "storagewindow/StorageItemText.h"

#include <QDateTime>
#include <chrono>

#include "lib/FileInfo.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "storage/StorageItem.h"
#include "storage/StorageItemUtil.h"
#include "storagewindow/FileKind.h"

namespace storageitemtext {

namespace {

QString localized(StringID id)
{
    return QString::fromStdString(StringManager::shared().string(SystemInfos::effectiveLanguage(), id));
}

// The running operation's text; empty in the normal state.
QString stateText(StorageItemState state)
{
    switch (state) {
    case StorageItemState::creating:
        return localized(StringID::storageViewCreatingTitle);
    case StorageItemState::deleting:
        return localized(StringID::storageViewDeletingTitle);
    case StorageItemState::uploading:
        return localized(StringID::storageViewUploadingTitle);
    case StorageItemState::renaming:
        return localized(StringID::storageViewRenamingTitle);
    case StorageItemState::normal:
        break;
    }
    return QString();
}

}  // namespace

QString nameText(const StorageItem& item)
{
    return QString::fromStdString(item.displayName());
}

QString dateText(const StorageItem& item)
{
    if (QString state = stateText(item.state()); !state.isEmpty())
        return state;
    const auto date = item.date();
    return date ? QString::fromStdString(FileInfo::dateText(*date)) : QString();
}

QString sizeText(const StorageItem& item)
{
    if (item.isFolder())
        return QString();
    const auto size = item.size();
    return size ? QString::fromStdString(FileInfo::sizeText(*size)) : QString();
}

QString kindText(const StorageItem& item)
{
    return QString::fromStdString(item.isFolder() ? FileInfo::kindText(&item)
                                                  : filekind::description(item.displayName()));
}

QString columnText(const StorageItem& item, int column)
{
    switch (StorageViewSortOrder(column)) {
    case StorageViewSortOrder::name:
        return nameText(item);
    case StorageViewSortOrder::date:
        return dateText(item);
    case StorageViewSortOrder::size:
        return sizeText(item);
    case StorageViewSortOrder::type:
        return kindText(item);
    case StorageViewSortOrder::none:
        break;
    }
    return QString();
}

QString subText(const StorageItem& item)
{
    if (QString state = stateText(item.state()); !state.isEmpty())
        return state;
    return sizeText(item);
}

QVariant sortValue(const StorageItem& item, StorageViewSortOrder order)
{
    switch (order) {
    case StorageViewSortOrder::name:
        return nameText(item);
    case StorageViewSortOrder::date: {
        const auto since = item.date().value_or(StorageItem::Date{}).time_since_epoch();
        return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(since).count(),
                                              Qt::UTC);
    }
    case StorageViewSortOrder::size:
        return QVariant::fromValue<qulonglong>(item.size().value_or(0));
    case StorageViewSortOrder::type:
        return QString::fromStdString(StorageItemUtil::kindKey(item));
    case StorageViewSortOrder::none:
        break;
    }
    return {};
}

}  // namespace storageitemtext
