// The events a folder view reports to its window's controller. Implemented by
// StorageWindowViewController, which outlives its views (see StorageViewAccessor.h).
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "storage/StorageError.h"

class StorageItem;
class StorageView;

class StorageViewDelegate {
public:
    virtual ~StorageViewDelegate() = default;

    // The user double-clicked the item or pressed Return on it.
    virtual void openItem(StorageView* view, const std::shared_ptr<StorageItem>& item) = 0;
    // A view's own operation (such as a listing) failed; the completion runs when the
    // alert ends.
    virtual void showError(const StorageError& error, std::function<void()> completion = {}) = 0;
};
