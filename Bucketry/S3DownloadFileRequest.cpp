#include "Bucketry/S3DownloadFileRequest.h"

#include <algorithm>
#include <utility>

namespace {

// More than any S3 error document; the rest of a larger error body is dropped.
constexpr std::size_t MAX_ERROR_DOCUMENT_SIZE = 1024 * 1024;

bool isSuccess(long status)
{
    return status >= 200 && status <= 299;
}

// Sorts the body by the answer's status: a 2xx body goes to the caller's sink, any
// other (or one before a status is known) is kept as the error document. Used on
// the exchange's serial delegate queue only, where the status always arrives before
// the body; no lock.
class AnswerSorter : public S3DownloadStream {
public:
    explicit AnswerSorter(std::shared_ptr<S3DownloadStream> sink) : m_sink(std::move(sink)) {}

    void setStatus(long status) { m_forward = isSuccess(status); }

    bool write(S3ByteView data) override
    {
        if (m_forward)
            return m_sink->write(data);
        const std::size_t room = MAX_ERROR_DOCUMENT_SIZE - m_errorDocument.size();
        const std::size_t kept = std::min(room, data.size());
        m_errorDocument.insert(m_errorDocument.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(kept));
        return true;
    }

    const S3Bytes& errorDocument() const { return m_errorDocument; }

private:
    const std::shared_ptr<S3DownloadStream> m_sink;
    bool m_forward = false;
    S3Bytes m_errorDocument;
};

// An exchange that tells the sorter the status before any of the body arrives.
class SortingRest : public S3Rest {
public:
    SortingRest(S3Info s3Info, std::shared_ptr<AnswerSorter> sorter)
        : S3Rest(std::move(s3Info)), m_sorter(std::move(sorter))
    {
    }

    platform::UrlResponseDisposition didReceiveResponse(platform::UrlSession& session, platform::UrlSessionTask& task,
                                                        const platform::UrlResponse& response) override
    {
        m_sorter->setStatus(response.statusCode);
        return S3Rest::didReceiveResponse(session, task, response);
    }

private:
    const std::shared_ptr<AnswerSorter> m_sorter;
};

}  // namespace

void S3DownloadFileRequest::request(const std::string& bucketName, const std::string& regionName,
                                    const std::string& remotePath, std::shared_ptr<S3DownloadStream> downloadStream,
                                    Completion completion)
{
    if (!isObjectPath(remotePath) || !downloadStream) {
        return failBeforeSending([completion = std::move(completion), stream = downloadStream != nullptr] {
            completion(S3Error::invalidArgument(stream ? "The remote path names no object." : "No download stream."));
        });
    }
    auto sorter = std::make_shared<AnswerSorter>(std::move(downloadStream));
    auto answer = [sorter, completion = std::move(completion)](S3RestResponse response) {
        if (response.httpStatus && !isSuccess(*response.httpStatus))
            response.body = sorter->errorDocument();
        completion(checkResponse(response, false));
    };
    S3Request::request(std::make_shared<SortingRest>(s3Info(), sorter), "GET", regionName,
                       makePathAndQuery(bucketName, remotePath), std::nullopt, {}, sorter, std::move(answer));
}
