/*
 * Runs a delete in steps that the if-empty subclass reuses. execute validates the path, starts
 * startDelete, posts the tree's execution callback and answers a refused path with an invalid-path
 * error. startDelete and startText are the points a subclass overrides. answered is the one way
 * out: it posts the tree's completion and then the caller's, both with the same error.
 */
#include "s3storage/AmazonS3DeleteRequest.h"

#include <utility>

#include "Bucketry/S3Bucket.h"
#include "lib/Path.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"
#include "storage/StorageItemUtil.h"

AmazonS3DeleteRequest::AmazonS3DeleteRequest(std::shared_ptr<StorageItem> storageItem,
                                             std::shared_ptr<S3Bucket> s3Bucket, std::string remotePath,
                                             Execution execution, ItemCompletion completion)
    : AmazonS3Request(std::move(storageItem)),
      m_s3Bucket(std::move(s3Bucket)),
      m_remotePath(std::move(remotePath)),
      m_execution(std::move(execution)),
      m_completion(std::move(completion))
{
}

std::string AmazonS3DeleteRequest::title() const
{
    return StringManager::shared().string(
        SystemInfos::effectiveLanguage(), StringID::storageDeleteRequest,
        {{"@TARGET", Path::removeLastSeparator(StorageItemUtil::path(*m_storageItem))}});
}

std::string AmazonS3DeleteRequest::startText() const
{
    return "delete file";
}

std::shared_ptr<S3Request> AmazonS3DeleteRequest::startDelete(const std::string& startText,
                                                              const Completion& completion)
{
    const auto self = shared<AmazonS3DeleteRequest>();
    // The bucket's remove gets the path as it is, so a trailing "/" reaches it unchanged.
    return m_s3Bucket->remove(m_remotePath, [self, startText, completion](std::shared_ptr<S3Request>,
                                                                          std::optional<S3Error> s3Error) {
        self->answered(self->logAnswer(startText, s3Error), completion);
    });
}

void AmazonS3DeleteRequest::execute(Completion completion)
{
    const std::string startText = logStart(this->startText());
    const auto self = shared<AmazonS3DeleteRequest>();
    // "" or "/" would empty the whole bucket.
    const bool valid = namesObjectOrFolder(m_remotePath);
    if (valid)
        m_s3Request = startDelete(startText, completion);
    // This is posted before the refusal below, and the main queue runs posts in order, so even a
    // refused path reaches the tree's execution callback first.
    platform::DispatchQueue::main()->async([self] {
        if (self->m_execution)
            self->m_execution(self);
    });
    if (!valid) {
        logFailure(startText, invalidPathError());
        answered(invalidPathError(), std::move(completion));
    }
}

void AmazonS3DeleteRequest::answered(const std::optional<StorageError>& error, Completion completion)
{
    platform::DispatchQueue::main()->async([self = shared<AmazonS3DeleteRequest>(), error, completion = std::move(completion)] {
        // Unlike the create-folder and bucket requests, this one hands the tree the error itself,
        // not a flag.
        if (self->m_completion)
            self->m_completion(self, error);
        completion(error);
    });
}
