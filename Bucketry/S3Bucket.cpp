#include "Bucketry/S3Bucket.h"

#include <utility>

#include "Bucketry/S3CreateDirectoryRequest.h"
#include "Bucketry/S3DeleteFolderProcessor.h"
#include "Bucketry/S3DeleteRequest.h"
#include "Bucketry/S3DownloadFileRequest.h"
#include "Bucketry/S3FileDownloadStream.h"
#include "Bucketry/S3FileUploadStream.h"
#include "Bucketry/S3GetObjectACLRequest.h"
#include "Bucketry/S3ListBucketRequest.h"
#include "Bucketry/S3PutObjectACLRequest.h"
#include "Bucketry/S3UploadFileRequest.h"
#include "platform/Dispatch.h"

namespace {

// Completions go to the main queue asynchronously, so a caller on the main thread
// never sees one before its call has returned.
void onMain(platform::Block block)
{
    platform::DispatchQueue::main()->async(std::move(block));
}

}  // namespace

S3Bucket::S3Bucket(S3Info s3Info, std::string bucketName, std::string regionName)
    : m_s3Info(std::move(s3Info)), m_bucketName(std::move(bucketName)), m_regionName(std::move(regionName))
{
}

std::string S3Bucket::description() const
{
    return "Bucketry.S3Bucket:" + m_bucketName;
}

std::shared_ptr<S3Request> S3Bucket::list(const std::string& remotePath, ListCompletion completion,
                                          ListPageHandler onPage)
{
    auto request = std::make_shared<S3ListBucketRequest>(m_s3Info);
    if (onPage) {
        // Queued like the completion, so every page reaches the main queue before it.
        request->setPageHandler([onPage = std::move(onPage)](std::vector<S3File> files) {
            onMain([onPage, files = std::move(files)]() mutable { onPage(std::move(files)); });
        });
    }
    request->request(m_bucketName, m_regionName, remotePath,
                     [request, completion = std::move(completion)](std::vector<S3File> files,
                                                                   std::optional<S3Error> error) {
        // Handed on, not copied: a big folder's listing is 100,000 entries, copied on
        // the main thread.
        onMain([request, completion, files = std::move(files), error = std::move(error)]() mutable {
            completion(request, std::move(files), error);
        });
    });
    return request;
}

std::shared_ptr<S3Request> S3Bucket::download(const std::string& remotePath,
                                              std::shared_ptr<S3DownloadStream> downloadStream,
                                              DownloadCompletion completion)
{
    auto request = std::make_shared<S3DownloadFileRequest>(m_s3Info);
    request->request(m_bucketName, m_regionName, remotePath, std::move(downloadStream),
                     [request, completion = std::move(completion)](std::optional<S3Error> error) {
        onMain([request, completion, error = std::move(error)] { completion(request, error); });
    });
    return request;
}

std::shared_ptr<S3Request> S3Bucket::download(const std::string& remotePath, const std::filesystem::path& localPath,
                                              DownloadCompletion completion)
{
    auto stream = std::make_shared<S3FileDownloadStream>(localPath);
    if (stream->error()) {
        auto request = std::make_shared<S3EmptyRequest>(m_s3Info);
        onMain([request, completion = std::move(completion), error = *stream->error()] { completion(request, error); });
        return request;
    }
    // The file takes the target's name only once the whole object is in it; a failed
    // download leaves the old file as it was.
    auto request = std::make_shared<S3DownloadFileRequest>(m_s3Info);
    request->request(m_bucketName, m_regionName, remotePath, stream,
                     [request, stream, completion = std::move(completion)](std::optional<S3Error> error) {
        if (error)
            stream->discard();
        else
            error = stream->commit();
        onMain([request, completion, error = std::move(error)] { completion(request, error); });
    });
    return request;
}

std::shared_ptr<S3Request> S3Bucket::createDirectory(const std::string& remotePath,
                                                     CreateDirectoryCompletion completion)
{
    auto request = std::make_shared<S3CreateDirectoryRequest>(m_s3Info);
    request->request(m_bucketName, m_regionName, remotePath,
                     [request, completion = std::move(completion)](std::optional<S3Error> error) {
        onMain([request, completion, error = std::move(error)] { completion(request, error); });
    });
    return request;
}

std::shared_ptr<S3Request> S3Bucket::upload(std::shared_ptr<S3UploadStream> uploadStream,
                                            const std::string& remotePath, UploadCompletion completion)
{
    auto request = std::make_shared<S3UploadFileRequest>(m_s3Info);
    request->request(m_bucketName, m_regionName, std::move(uploadStream), remotePath,
                     [request, completion = std::move(completion)](std::optional<S3UploadFileResponse> response,
                                                                   std::optional<S3Error> error) {
        onMain([request, completion, response, error = std::move(error)] { completion(request, response, error); });
    });
    return request;
}

std::shared_ptr<S3Request> S3Bucket::upload(const std::filesystem::path& localPath, const std::string& remotePath,
                                            UploadCompletion completion)
{
    auto stream = std::make_shared<S3FileUploadStream>(localPath);
    if (stream->error()) {
        auto request = std::make_shared<S3EmptyRequest>(m_s3Info);
        onMain([request, completion = std::move(completion), error = *stream->error()] {
            completion(request, std::nullopt, error);
        });
        return request;
    }
    return upload(std::move(stream), remotePath, std::move(completion));
}

std::shared_ptr<S3Request> S3Bucket::remove(const std::string& remotePath, DeleteCompletion completion)
{
    if (remotePath.ends_with('/')) {
        auto processor = std::make_shared<S3DeleteFolderProcessor>(m_s3Info);
        processor->request(m_bucketName, m_regionName, remotePath,
                           [processor, completion = std::move(completion)](std::optional<S3Error> error) {
            onMain([processor, completion, error = std::move(error)] { completion(processor, error); });
        });
        return processor;
    }
    auto request = std::make_shared<S3DeleteRequest>(m_s3Info);
    request->request(m_bucketName, m_regionName, remotePath,
                     [request, completion = std::move(completion)](std::optional<S3Error> error) {
        onMain([request, completion, error = std::move(error)] { completion(request, error); });
    });
    return request;
}

std::shared_ptr<S3Request> S3Bucket::getACL(const std::string& remotePath, GetACLCompletion completion)
{
    auto request = std::make_shared<S3GetObjectACLRequest>(m_s3Info);
    request->request(m_bucketName, m_regionName, remotePath,
                     [completion = std::move(completion)](std::shared_ptr<const S3ACL> acl,
                                                          std::optional<S3Error> error) {
        onMain([completion, acl = std::move(acl), error = std::move(error)] { completion(acl, error); });
    });
    return request;
}

std::shared_ptr<S3Request> S3Bucket::setACL(const std::string& remotePath, const S3ACL& acl,
                                            SetACLCompletion completion)
{
    auto request = std::make_shared<S3PutObjectACLRequest>(m_s3Info);
    request->put(m_bucketName, m_regionName, remotePath, acl,
                 [completion = std::move(completion)](std::optional<S3Error> error) {
        onMain([completion, error = std::move(error)] { completion(error); });
    });
    return request;
}
