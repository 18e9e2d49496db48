// One bucket of an account, and the entry point of every object operation. Each
// operation makes the request object that does the work, starts it and returns it
// at once (for progress and cancel); its completion comes later, always on the main
// queue, also when the operation failed before sending anything.
//
// Remote paths are "/" and the object key; a folder's path ends with "/", and "/"
// alone is the top of the bucket. The bucket always travels in the request path.
//
// Made by `S3` (bucket list, bucket creation). Held by std::shared_ptr; it never
// changes, so any thread may call it, and a running operation needs nothing of it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <vector>

#include "Bucketry/S3ACL.h"
#include "Bucketry/S3DownloadStream.h"
#include "Bucketry/S3Error.h"
#include "Bucketry/S3File.h"
#include "Bucketry/S3Info.h"
#include "Bucketry/S3Request.h"
#include "Bucketry/S3UploadFileResponse.h"
#include "Bucketry/S3UploadStream.h"

class S3Bucket {
public:
    using ListCompletion =
        std::function<void(std::shared_ptr<S3Request>, std::vector<S3File>, std::optional<S3Error>)>;
    using ListPageHandler = std::function<void(std::vector<S3File>)>;
    using DownloadCompletion = std::function<void(std::shared_ptr<S3Request>, std::optional<S3Error>)>;
    using UploadCompletion = std::function<void(std::shared_ptr<S3Request>, std::optional<S3UploadFileResponse>,
                                                std::optional<S3Error>)>;
    using DeleteCompletion = std::function<void(std::shared_ptr<S3Request>, std::optional<S3Error>)>;
    using CreateDirectoryCompletion = std::function<void(std::shared_ptr<S3Request>, std::optional<S3Error>)>;
    using GetACLCompletion = std::function<void(std::shared_ptr<const S3ACL>, std::optional<S3Error>)>;
    using SetACLCompletion = std::function<void(std::optional<S3Error>)>;

    S3Bucket(S3Info s3Info, std::string bucketName, std::string regionName);
    virtual ~S3Bucket() = default;

    // "Bucketry.S3Bucket:" and the bucket name; for debug output.
    virtual std::string description() const;
    virtual std::string name() const { return m_bucketName; }
    // Every exchange of the bucket goes to this region's host.
    virtual std::string regionName() const { return m_regionName; }

    // The entries directly below a folder ("/" for the top), all pages at once;
    // none after an error. `onPage`, when given, hears on the main queue, before the
    // completion, of the entries each page adds (S3ListBucketRequest::PageHandler).
    virtual std::shared_ptr<S3Request> list(const std::string& remotePath, ListCompletion completion,
                                            ListPageHandler onPage = nullptr);
    // The object into the caller's sink.
    virtual std::shared_ptr<S3Request> download(const std::string& remotePath,
                                                std::shared_ptr<S3DownloadStream> downloadStream,
                                                DownloadCompletion completion);
    // The object into a local file. It arrives in a temporary file beside `localPath`,
    // which replaces the file there only once the whole object is in; a failed or
    // cancelled download leaves any old file as it was. A file that cannot be made
    // gives "FileCreationError" through an `S3EmptyRequest`, and nothing is sent.
    virtual std::shared_ptr<S3Request> download(const std::string& remotePath, const std::filesystem::path& localPath,
                                                DownloadCompletion completion);
    // The source's bytes as the object: one PUT up to 10 MiB, a multipart upload above.
    virtual std::shared_ptr<S3Request> upload(std::shared_ptr<S3UploadStream> uploadStream,
                                              const std::string& remotePath, UploadCompletion completion);
    // A local file as the object. A file that cannot be opened gives "FileOpenError"
    // through an `S3EmptyRequest`, and nothing is sent.
    virtual std::shared_ptr<S3Request> upload(const std::filesystem::path& localPath, const std::string& remotePath,
                                              UploadCompletion completion);
    // One object; a path ending with "/" is a folder, deleted with everything below it.
    // (`delete` is a keyword here.)
    virtual std::shared_ptr<S3Request> remove(const std::string& remotePath, DeleteCompletion completion);
    // An empty object named `remotePath` + "/".
    virtual std::shared_ptr<S3Request> createDirectory(const std::string& remotePath,
                                                       CreateDirectoryCompletion completion);
    // The object's access control list; none after an error.
    virtual std::shared_ptr<S3Request> getACL(const std::string& remotePath, GetACLCompletion completion);
    // Replaces the object's access control list with `acl`.
    virtual std::shared_ptr<S3Request> setACL(const std::string& remotePath, const S3ACL& acl,
                                              SetACLCompletion completion);

private:
    const S3Info m_s3Info;
    const std::string m_bucketName;
    const std::string m_regionName;
};
