/*
 * Empties a folder as a chain of sub-requests. request() records the bucket, the region and the
 * prefix, then lists a page. deleteFiles() ends on an error or an empty page; otherwise
 * deleteChunk() sends multi-deletes of up to MAX_KEYS_PER_DELETE keys in turn, then lists again
 * from the last key while the listing was truncated. Every step goes through startSubRequest(),
 * which under m_stepMutex records the sub-request as the one cancel() reaches, or refuses it after
 * a cancel. finish() marks the work done for progress() and gives the completion its one call.
 */
#include "Bucketry/S3DeleteFolderProcessor.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "Bucketry/S3DeleteMultipleRequest.h"
#include "Bucketry/S3RawListBucketRequest.h"

void S3DeleteFolderProcessor::request(const std::string& bucketName, const std::optional<std::string>& regionName,
                                      const std::string& path, Completion completion)
{
    if (!isFolderPath(path)) {
        return failBeforeSending([completion = std::move(completion)] {
            completion(S3Error::invalidArgument("The remote path does not begin with \"/\"."));
        });
    }
    m_bucketName = bucketName;
    m_regionName = regionName;
    // For "/photos/" the prefix is "photos/"; for "/" it is empty, so the listing covers the whole
    // bucket.
    m_prefix = path.substr(1);
    m_completion = std::move(completion);
    listPage(std::nullopt);
}

void S3DeleteFolderProcessor::cancel()
{
    std::lock_guard lock(m_stepMutex);
    m_canceled = true;
    if (m_s3Request)
        m_s3Request->cancel();
}

std::optional<S3Progress> S3DeleteFolderProcessor::progress() const
{
    std::lock_guard lock(m_stepMutex);
    if (m_finished)
        return S3Progress{100.0};
    return std::nullopt;
}

bool S3DeleteFolderProcessor::startSubRequest(const std::shared_ptr<S3Request>& next,
                                              const std::function<void()>& start)
{
    // Started under the lock, so a cancel either stops it here or finds its
    // exchange running. Sub-requests never call back on this thread.
    std::lock_guard lock(m_stepMutex);
    if (m_canceled)
        return false;
    m_s3Request = next;
    start();
    return true;
}

void S3DeleteFolderProcessor::listPage(std::optional<std::string> marker)
{
    auto page = std::make_shared<S3RawListBucketRequest>(s3Info());
    auto keys = std::make_shared<std::vector<std::string>>();
    auto self = std::static_pointer_cast<S3DeleteFolderProcessor>(shared_from_this());
    // Capturing by reference is enough: startSubRequest calls this lambda before it returns, while
    // page, keys, self and marker are still in scope.
    const bool started = startSubRequest(page, [&] {
        page->request(
            m_bucketName, m_regionName, m_prefix, marker, false,
            [keys](const std::string& key, std::optional<std::uint64_t>, std::optional<S3Date>) {
                keys->push_back(key);
            },
            [self, page, keys](std::optional<S3Error> error) {
                // The page itself is captured so that isTruncated() can be read after it has
                // finished.
                self->deleteFiles(std::move(error), keys, page->isTruncated());
            });
    });
    if (!started)
        finish(S3Error::canceled());
}

void S3DeleteFolderProcessor::deleteFiles(std::optional<S3Error> error, Keys keys, bool isTruncated)
{
    if (error)
        return finish(std::move(error));
    // An empty page ends the walk even if the server marked it truncated, since there is no last
    // key to continue from.
    if (keys->empty())
        return finish(std::nullopt);
    deleteChunk(std::move(keys), 0, isTruncated);
}

void S3DeleteFolderProcessor::deleteChunk(Keys keys, std::size_t offset, bool isTruncated)
{
    // With 2500 keys the chunks are [0,1000), [1000,2000) and [2000,2500); each end becomes the
    // next offset.
    const std::size_t end = std::min(keys->size(), offset + MAX_KEYS_PER_DELETE);
    const std::vector<std::string> chunk(keys->begin() + static_cast<std::ptrdiff_t>(offset),
                                         keys->begin() + static_cast<std::ptrdiff_t>(end));
    auto deleter = std::make_shared<S3DeleteMultipleRequest>(s3Info());
    auto self = std::static_pointer_cast<S3DeleteFolderProcessor>(shared_from_this());
    const bool started = startSubRequest(deleter, [&] {
        deleter->request(m_bucketName, m_regionName, chunk,
                         [self, keys, end, isTruncated](std::optional<S3Error> error) {
                             if (error)
                                 return self->finish(std::move(error));
                             if (end < keys->size())
                                 return self->deleteChunk(keys, end, isTruncated);
                             // Walk on from the last key listed: the keys before it are
                             // gone, and a marker never revisits what it has passed.
                             if (isTruncated)
                                 return self->listPage(keys->back());
                             self->finish(std::nullopt);
                         });
    });
    if (!started)
        finish(S3Error::canceled());
}

void S3DeleteFolderProcessor::finish(std::optional<S3Error> error)
{
    {
        std::lock_guard lock(m_stepMutex);
        m_finished = true;
    }
    // Moving the completion out and clearing it turns any second finish() call into a no-op.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(std::move(error));
}
