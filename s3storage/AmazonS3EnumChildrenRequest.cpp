/*
 * Wraps an item's own enumChildren as a queue request. execute logs the start, runs the item's
 * listing and keeps its handle for cancel. The answer hands any failure to the log, marks the
 * request completed and passes the error to the caller.
 */
#include "s3storage/AmazonS3EnumChildrenRequest.h"

#include <utility>

#include "Bucketry/S3Request.h"
#include "lib/Constants.h"
#include "lib/StringManager.h"
#include "s3storage/AmazonS3StorageItem.h"
#include "storage/StorageItemUtil.h"

AmazonS3EnumChildrenRequest::AmazonS3EnumChildrenRequest(std::shared_ptr<AmazonS3StorageItem> storageItem)
    : m_storageItem(std::move(storageItem))
{
}

std::string AmazonS3EnumChildrenRequest::title() const
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageEnumChildrenRequest,
                                          {{"@TARGET", m_storageItem->displayName()}});
}

double AmazonS3EnumChildrenRequest::progress() const
{
    return m_completed ? 100.0 : 0.0;
}

void AmazonS3EnumChildrenRequest::execute(Completion completion)
{
    std::string startText = StorageItemUtil::logItemRequest(LOG_AMAZONS3, "enum children", *m_storageItem);
    auto self = std::static_pointer_cast<AmazonS3EnumChildrenRequest>(shared_from_this());
    m_request = m_storageItem->enumChildren(
        [self, startText = std::move(startText), completion = std::move(completion)](
            std::optional<StorageError> error) {
            StorageItemUtil::logItemRequestFailure(LOG_AMAZONS3, startText, error, *self->m_storageItem);
            // This is set before the caller runs, so progress already reads 100 inside its
            // completion.
            self->m_completed = true;
            completion(std::move(error));
        });
}

void AmazonS3EnumChildrenRequest::cancel()
{
    // Before execute there is no handle, and nothing is cancelled.
    if (m_request)
        m_request->cancel();
}
