/*
 * Creates a folder's marker object through the bucket and reports the outcome on the main queue.
 * execute checks the path, hands it to the bucket's createDirectory and only then posts the tree's
 * execution callback. The framework's answer, or an early refusal, goes through answered. answered
 * posts the tree's completion with a success flag, then the caller's completion with the error.
 * Each callback captures a shared pointer to the request, which keeps it alive until its answer
 * has run.
 */
#include "s3storage/AmazonS3CreateFolderRequest.h"

#include <utility>

#include "Bucketry/S3Bucket.h"
#include "lib/Path.h"
#include "lib/StringManager.h"
#include "platform/Dispatch.h"

AmazonS3CreateFolderRequest::AmazonS3CreateFolderRequest(std::shared_ptr<StorageItem> storageItem,
                                                         std::shared_ptr<S3Bucket> s3Bucket, std::string remotePath,
                                                         Execution execution, ItemCompletion completion)
    : AmazonS3Request(std::move(storageItem)),
      m_s3Bucket(std::move(s3Bucket)),
      m_remotePath(std::move(remotePath)),
      m_execution(std::move(execution)),
      m_completion(std::move(completion))
{
}

std::string AmazonS3CreateFolderRequest::title() const
{
    // @SRC gets the full remote path, while the log line shows only its last component.
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), StringID::storageCreateFolderRequest,
                                          {{"@SRC", m_remotePath}});
}

void AmazonS3CreateFolderRequest::execute(Completion completion)
{
    const std::string startText = logStart("create folder " + Path::lastComponents(m_remotePath, 1));
    const auto self = shared<AmazonS3CreateFolderRequest>();
    // An empty name would go out as a PUT of the bucket itself; refused before the
    // tree hears of the new folder.
    if (!namesObject(m_remotePath)) {
        logFailure(startText, invalidPathError());
        answered(invalidPathError(), std::move(completion));
        return;
    }
    // The framework request is kept in the inherited m_s3Request, and the captured self keeps this
    // object alive until the framework answers.
    m_s3Request = m_s3Bucket->createDirectory(
        m_remotePath, [self, startText, completion](std::shared_ptr<S3Request>, std::optional<S3Error> s3Error) {
            self->answered(self->logAnswer(startText, s3Error), completion);
        });
    platform::DispatchQueue::main()->async([self] {
        if (self->m_execution)
            self->m_execution(self);
    });
}

void AmazonS3CreateFolderRequest::answered(const std::optional<StorageError>& error, Completion completion)
{
    platform::DispatchQueue::main()->async(
        [self = shared<AmazonS3CreateFolderRequest>(), error, completion = std::move(completion)] {
            // The tree gets true exactly when no error came; the caller then gets the error
            // itself.
            if (self->m_completion)
                self->m_completion(self, !error);
            completion(error);
        });
}
