// Deletes an object, or a folder only when nothing is left inside it. The folder's
// prefix is listed afresh (never the tree's cache, which may be stale); when the
// listing holds nothing but the folder's own marker, exactly the marker key goes,
// otherwise the folder and all in it stay and the request fails. A move ends with it,
// so that nothing it did not copy is deleted.
//
// Made by an object's or folder's deleteIfEmptyRequest with the same tree callbacks
// as a delete. Main thread only.
#pragma once

#include "s3storage/AmazonS3DeleteRequest.h"

class AmazonS3DeleteIfEmptyRequest : public AmazonS3DeleteRequest {
public:
    using AmazonS3DeleteRequest::AmazonS3DeleteRequest;

    // 0 while the folder is listed, then the marker delete's percent.
    double progress() const override;
    // Also stops between the listing and the marker delete.
    void cancel() override;

protected:
    std::string startText() const override;
    std::shared_ptr<S3Request> startDelete(const std::string& startText, const Completion& completion) override;

private:
    void listed(const std::string& startText, const S3Request& listing, bool holdsAnything,
                std::optional<S3Error> s3Error, const Completion& completion);

    bool m_canceled = false;
    bool m_deletingMarker = false;
};
