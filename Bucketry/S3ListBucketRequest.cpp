#include "Bucketry/S3ListBucketRequest.h"

#include <utility>

#include "Bucketry/S3ListBucketPage.h"
#include "platform/Dispatch.h"

void S3ListBucketRequest::request(const std::string& bucketName, const std::optional<std::string>& regionName,
                                  const std::string& remotePath, Completion completion)
{
    if (!isFolderPath(remotePath)) {
        return failBeforeSending([completion = std::move(completion)] {
            completion({}, S3Error::invalidArgument("The remote path does not begin with \"/\"."));
        });
    }
    // "/" lists the top level, "/photos/" the keys below "photos/".
    m_prefix = remotePath.substr(1);
    m_bucketName = bucketName;
    m_regionName = regionName;
    m_completion = std::move(completion);
    // The first marker is the prefix itself, so the folder's own marker object is skipped.
    m_marker = m_prefix;
    requestNextPage();
}

void S3ListBucketRequest::requestNextPage()
{
    auto self = std::static_pointer_cast<S3ListBucketRequest>(shared_from_this());
    std::unique_lock lock(m_pageMutex);
    if (m_canceled) {
        // Never on the caller's thread, also when the cancel came before the start.
        platform::DispatchQueue::global()->async([self] { self->finish({}, S3Error::canceled()); });
        return;
    }
    m_rawRequest = std::make_shared<S3RawListBucketRequest>(s3Info());
    // Started under the lock, so that a cancel finds this page's exchange running.
    m_rawRequest->request(
        m_bucketName, m_regionName, m_prefix, m_marker, true,
        [self](const std::string& key, std::optional<std::uint64_t> size, std::optional<S3Date> modified) {
            self->addFile(key, size, modified);
        },
        [self](std::optional<S3Error> error) { self->finishPage(std::move(error)); });
}

void S3ListBucketRequest::addFile(const std::string& key, std::optional<std::uint64_t> size,
                                  std::optional<S3Date> modified)
{
    m_files.push_back(S3ListBucketPage::folderEntry({key, size, modified}, m_prefix));
    m_nextMarker = key;
}

void S3ListBucketRequest::finishPage(std::optional<S3Error> error)
{
    if (error)
        return finish({}, std::move(error));
    if (m_pageHandler)
        handOutPage();

    bool truncated = false;
    {
        std::lock_guard lock(m_pageMutex);
        truncated = m_rawRequest && m_rawRequest->isTruncated();
    }
    if (truncated) {
        // A page cut short must bring a key past the marker; asking again with the
        // same marker would loop for ever.
        if (!m_nextMarker || m_nextMarker == m_marker)
            return finish({}, S3Error::invalidResponse());
        m_marker = m_nextMarker;
        return requestNextPage();
    }

    S3ListBucketPage::uniqueSorted(m_files);
    finish(std::move(m_files), std::nullopt);
}

void S3ListBucketRequest::handOutPage()
{
    std::vector<S3File> page;
    for (std::size_t i = m_pageStart; i < m_files.size(); ++i) {
        // The first entry of a name is the one the final list keeps.
        if (m_handedOutNames.insert(m_files[i].name).second)
            page.push_back(m_files[i]);
    }
    m_pageStart = m_files.size();
    S3ListBucketPage::uniqueSorted(page);
    m_pageHandler(std::move(page));
}

void S3ListBucketRequest::finish(std::vector<S3File> files, std::optional<S3Error> error)
{
    m_completed = true;
    auto completion = std::exchange(m_completion, nullptr);
    // The handler may hold its listener; it is let go with the listing.
    m_pageHandler = nullptr;
    // Freed here, on the exchange's queue: the request itself often goes on the main
    // thread, and a clear() would keep a big listing's bucket array (over 1 MB) for it.
    std::unordered_set<std::string>().swap(m_handedOutNames);
    std::vector<S3File>().swap(m_files);
    if (completion)
        completion(std::move(files), std::move(error));
}

void S3ListBucketRequest::cancel()
{
    std::lock_guard lock(m_pageMutex);
    m_canceled = true;
    if (m_rawRequest)
        m_rawRequest->cancel();
}

std::optional<S3Progress> S3ListBucketRequest::progress() const
{
    return S3Progress{m_completed ? 100.0 : 0.0};
}
