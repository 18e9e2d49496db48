// Lists one folder level of a bucket for `S3Bucket::list`: asks page after page
// (prefix = the folder, delimiter "/", each next marker the last key delivered)
// until a page is not cut short, names the entries inside the folder, makes names
// ending in "/" folders, keeps the first entry of every name and sorts by
// lower-cased name. Completes once: with the list, or with an empty list and the
// error of the page that failed. A page cut short that does not move the marker
// forward (it brought no key) ends the listing with "InvalidResponse" rather than
// asking for the same page again.
//
// A page handler, when set, hears of the listing as it grows: after each page that
// read well, the entries it adds (names no earlier entry had), sorted as the final
// list is. The completion stays the one answer: a failed listing's pages were heard
// of all the same, and their entries are not in its result.
//
// Owner: a std::shared_ptr (the running page keeps it alive). Threads: `request` on
// the caller's thread; pages, their callbacks and the completion run on the running
// exchange's delegate queue, one page after another, so the gathered entries need
// no lock. `cancel` and `progress` from any thread. Lock order: `m_pageMutex`, then
// the page's own request lock.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Bucketry/S3File.h"
#include "Bucketry/S3RawListBucketRequest.h"
#include "Bucketry/S3Request.h"

class S3ListBucketRequest : public S3Request {
public:
    using Completion = std::function<void(std::vector<S3File>, std::optional<S3Error>)>;
    using PageHandler = std::function<void(std::vector<S3File>)>;

    using S3Request::S3Request;

    // Before request(); called on the delegate queue, before the next page is asked for.
    void setPageHandler(PageHandler handler) { m_pageHandler = std::move(handler); }

    // `remotePath`: "/" for the top level, "/folder/" below it.
    void request(const std::string& bucketName, const std::optional<std::string>& regionName,
                 const std::string& remotePath, Completion completion);

    // Cancels the running page; a cancel between pages stops before the next one.
    // Either way the listing completes with the "Canceled" error and an empty list.
    void cancel() override;
    // 0 while pages run, 100 from the moment the listing has finished.
    std::optional<S3Progress> progress() const override;

private:
    void requestNextPage();
    void addFile(const std::string& key, std::optional<std::uint64_t> size, std::optional<S3Date> modified);
    void finishPage(std::optional<S3Error> error);
    void handOutPage();
    void finish(std::vector<S3File> files, std::optional<S3Error> error);

    std::string m_bucketName;
    std::optional<std::string> m_regionName;
    Completion m_completion;
    std::string m_prefix;
    std::optional<std::string> m_marker;
    std::vector<S3File> m_files;
    std::optional<std::string> m_nextMarker;
    std::atomic<bool> m_completed = false;
    PageHandler m_pageHandler;
    // Where the running page's entries begin in m_files, and every name handed out.
    std::size_t m_pageStart = 0;
    std::unordered_set<std::string> m_handedOutNames;

    mutable std::mutex m_pageMutex;  // guards the two fields below
    std::shared_ptr<S3RawListBucketRequest> m_rawRequest;
    bool m_canceled = false;
};
