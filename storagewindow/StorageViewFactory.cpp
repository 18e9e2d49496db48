#include "storagewindow/StorageViewFactory.h"

#include <map>

#include "storagewindow/StorageView.h"
#include "storagewindow/iconview/StorageIconView.h"
#include "storagewindow/listview/StorageListView.h"

namespace {

std::map<StorageViewType, StorageViewFactory::Maker>& replacedMakers()
{
    static std::map<StorageViewType, StorageViewFactory::Maker> makers;
    return makers;
}

// The built-in views of each kind.
StorageView* makeBuiltIn(StorageViewType type, QWidget* parent, StorageViewDelegate* delegate,
                         StorageViewAccessor* accessor)
{
    switch (type) {
    case StorageViewType::list:
        return new StorageListView(parent, delegate, accessor);
    case StorageViewType::icon:
        return new StorageIconView(parent, delegate, accessor);
    }
    return nullptr;
}

}  // namespace

StorageView* StorageViewFactory::make(StorageViewType type, QWidget* parent, StorageViewDelegate* delegate,
                                      StorageViewAccessor* accessor)
{
    const auto found = replacedMakers().find(type);
    if (found != replacedMakers().end())
        return found->second(parent, delegate, accessor);
    return makeBuiltIn(type, parent, delegate, accessor);
}

void StorageViewFactory::setMaker(StorageViewType type, Maker maker)
{
    if (maker)
        replacedMakers()[type] = std::move(maker);
    else
        replacedMakers().erase(type);
}
