// Makes the folder view of each kind for a window's controller. Each kind has a
// built-in maker (the list view, the icon view); tests put their own in its place.
// Static operations only; main thread only.
#pragma once

#include <functional>

#include "storagewindow/StorageViewType.h"

class QWidget;
class StorageView;
class StorageViewAccessor;
class StorageViewDelegate;

class StorageViewFactory {
public:
    // A new view, child of `parent`, reporting to the delegate and the accessor (the
    // controller, which outlives it).
    using Maker = std::function<StorageView*(QWidget* parent, StorageViewDelegate* delegate, StorageViewAccessor* accessor)>;

    StorageViewFactory() = delete;

    // The view of that kind, or null while the kind has no maker.
    static StorageView* make(StorageViewType type, QWidget* parent, StorageViewDelegate* delegate,
                             StorageViewAccessor* accessor);

    // Puts a maker in place of the kind's built-in one; an empty maker brings the
    // built-in one back.
    static void setMaker(StorageViewType type, Maker maker);
};
