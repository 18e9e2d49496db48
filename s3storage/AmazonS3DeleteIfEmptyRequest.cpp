/*
 * Overrides the plain delete's steps so that a folder path (one ending in "/") is listed first,
 * and its marker is deleted only if the listing is empty. startDelete picks the route. listed
 * turns the listing into a refusal, a cancellation or the marker delete. Each outcome goes through
 * the inherited answered. m_canceled and m_deletingMarker carry the state between the listing and
 * the marker delete for cancel and progress.
 */
#include "s3storage/AmazonS3DeleteIfEmptyRequest.h"

#include <utility>

#include "Bucketry/S3Bucket.h"
#include "Bucketry/S3DeleteRequest.h"
#include "platform/Dispatch.h"

namespace {

constexpr const char* NOT_EMPTY_MESSAGE = "the folder is not empty";

}  // namespace

double AmazonS3DeleteIfEmptyRequest::progress() const
{
    // The finished listing reads 100; the marker delete starts again from 0.
    if (m_remotePath.ends_with('/') && !m_deletingMarker)
        return 0.0;
    return AmazonS3DeleteRequest::progress();
}

void AmazonS3DeleteIfEmptyRequest::cancel()
{
    // The flag is set only once a framework request exists, so a cancel before execute leaves
    // nothing to check. listed reads the flag when a listing ends without error.
    if (m_s3Request)
        m_canceled = true;
    AmazonS3DeleteRequest::cancel();
}

std::string AmazonS3DeleteIfEmptyRequest::startText() const
{
    return "delete if empty";
}

std::shared_ptr<S3Request> AmazonS3DeleteIfEmptyRequest::startDelete(const std::string& startText,
                                                                     const Completion& completion)
{
    // An object has nothing inside it.
    if (!m_remotePath.ends_with('/'))
        return AmazonS3DeleteRequest::startDelete(startText, completion);
    const auto self = shared<AmazonS3DeleteIfEmptyRequest>();
    // The listing leaves out the folder's own marker key.
    return m_s3Bucket->list(m_remotePath, [self, startText, completion](std::shared_ptr<S3Request> listing,
                                                                        std::vector<S3File> files,
                                                                        std::optional<S3Error> s3Error) {
        self->listed(startText, *listing, !files.empty(), std::move(s3Error), completion);
    });
}

void AmazonS3DeleteIfEmptyRequest::listed(const std::string& startText, const S3Request& listing, bool holdsAnything,
                                          std::optional<S3Error> s3Error, const Completion& completion)
{
    // A cancel that came while the listing ran may still see the listing finish without error; it
    // becomes a canceled answer here.
    if (!s3Error && m_canceled)
        s3Error = S3Error::canceled();
    if (s3Error) {
        answered(logAnswer(startText, s3Error), completion);
        return;
    }
    if (holdsAnything) {
        // Even a single listed file refuses the delete with this code and message, and nothing is
        // removed.
        const StorageError error(StorageError::Code::fileCreationError, NOT_EMPTY_MESSAGE);
        logFailure(startText, error);
        answered(error, completion);
        return;
    }
    // The bucket's folder delete takes a path ending in "/" as everything below it;
    // the single-object delete takes exactly the marker key.
    const auto self = shared<AmazonS3DeleteIfEmptyRequest>();
    const auto markerDelete = std::make_shared<S3DeleteRequest>(listing.s3Info());
    // Replaces the finished listing in m_s3Request; from here on m_deletingMarker makes progress()
    // report the inherited value.
    m_s3Request = markerDelete;
    m_deletingMarker = true;
    markerDelete->request(m_s3Bucket->name(), m_s3Bucket->regionName(), m_remotePath,
                          [self, startText, completion](std::optional<S3Error> s3Error) {
                              platform::DispatchQueue::main()->async([self, startText, completion, s3Error] {
                                  self->answered(self->logAnswer(startText, s3Error), completion);
                              });
                          });
}
