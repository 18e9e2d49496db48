// The overwrite confirmation that a copy request asks of its window (the storage
// window's controller, or the S3 rename request). Main thread only; the copy request
// holds its delegate weakly.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "storage/StorageTypes.h"

class StorageCopyRequestBase;

class StorageCopyRequestDelegate {
public:
    // The answer, and whether not to be asked again for this request.
    using Answer = std::function<void(OverwriteConfirmResult result, bool doNotAskAgain)>;

    virtual ~StorageCopyRequestDelegate() = default;

    // `name` is the display name of the item being copied, taken at the destination.
    // The delegate may ask the user or answer at once; it calls `answer` exactly once,
    // on the main thread.
    virtual void confirmOverwrite(const std::shared_ptr<StorageCopyRequestBase>& request, const std::string& name,
                                  Answer answer) = 0;
};
