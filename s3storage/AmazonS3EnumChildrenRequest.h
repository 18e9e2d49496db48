// Lists a folder, bucket or root item into its children. It runs the item's own
// listing, so two listing requests of one folder share one framework listing, and
// cancelling either cancels that shared listing: every caller waiting on the folder
// then gets canceled. A root answers from its bucket list.
//
// Made by the item's enumChildrenRequest; executed directly by the folder views and
// the copy, delete and rename requests. Holds its item strongly. Main thread only.
#pragma once

#include <memory>

#include "storage/StorageRequest.h"

class AmazonS3StorageItem;
class S3Request;

class AmazonS3EnumChildrenRequest : public StorageRequest {
public:
    explicit AmazonS3EnumChildrenRequest(std::shared_ptr<AmazonS3StorageItem> storageItem);

    std::string title() const override;
    // 0, then 100 once answered (also after a failure).
    double progress() const override;
    void execute(Completion completion) override;
    void cancel() override;

private:
    const std::shared_ptr<AmazonS3StorageItem> m_storageItem;
    // The folder's running listing, also when this request only joined it.
    std::shared_ptr<S3Request> m_request;
    bool m_completed = false;
};
