/*
 * Runs one signed HTTP exchange. `request`, or `prepare` followed by `start`, picks the host and
 * signing region through `target`, signs the URL and headers with a signer from `makeSigner`, and
 * starts a data task on a session whose delegate is this object. The delegate callbacks write the
 * answer into the download sink and update the progress fields under `m_mutex`. `didComplete` then
 * builds one `S3RestResponse`, and `finish` hands it to the completion. The Amazon host names are
 * a process-wide pair behind their own mutex, and each object copies them when it is constructed.
 */
#include "Bucketry/S3Rest.h"

#include <charconv>
#include <utility>

#include "Bucketry/S3EndPoints.h"
#include "Bucketry/S3Signer.h"

namespace {

// Guards `g_hosts`, which the one-argument constructor reads and `setAmazonHosts` writes, possibly
// from different threads.
std::mutex g_hostsMutex;
S3Rest::AmazonHosts g_hosts = S3Rest::defaultAmazonHosts();

// A text that reads as a whole as an unsigned decimal number.
std::optional<std::uint64_t> readLength(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // `from_chars` alone would read "12abc" as 12. The end check rejects that, and the empty check
    // rejects "". So "1024" gives 1024, while "", "12abc" and "-5" give nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

std::string S3PathAndQuery::text() const
{
    std::string text = path;
    // The first item gets "?" and each later one "&". An item marked `noEqual` writes only its
    // key. On "/b", {"acl", noEqual} gives "/b?acl", and {"location", ""} gives "/b?location=".
    for (size_t i = 0; i < queryItems.size(); ++i) {
        text += i == 0 ? "?" : "&";
        text += queryItems[i].key;
        if (!queryItems[i].noEqual)
            text += "=" + queryItems[i].value;
    }
    return text;
}

S3Rest::AmazonHosts S3Rest::defaultAmazonHosts()
{
    return {std::string(S3_GLOBAL_END_POINT), std::string(S3_DOMAIN_SUFFIX)};
}

S3Rest::AmazonHosts S3Rest::amazonHosts()
{
    // Returns a copy taken under the lock, so a concurrent `setAmazonHosts` is never seen half
    // written.
    std::lock_guard lock(g_hostsMutex);
    return g_hosts;
}

void S3Rest::setAmazonHosts(AmazonHosts hosts)
{
    std::lock_guard lock(g_hostsMutex);
    g_hosts = std::move(hosts);
}

// The hosts are copied once here, so a later `setAmazonHosts` does not change an object that
// already exists.
S3Rest::S3Rest(S3Info s3Info)
    : S3Rest(std::move(s3Info), amazonHosts())
{
}

S3Rest::S3Rest(S3Info s3Info, AmazonHosts hosts)
    : defaultEndPoint(std::move(hosts.globalEndPoint)),
      m_domainSuffix(std::move(hosts.domainSuffix)),
      m_s3Info(std::move(s3Info))
{
}

S3Rest::~S3Rest() = default;

S3Rest::Target S3Rest::target(const S3Info& s3Info, const std::optional<std::string>& regionName,
                              const AmazonHosts& hosts)
{
    // A compatible service, or a call with no region, keeps the account's own endpoint and region.
    // With the default hosts, "eu-west-1" goes to "s3-eu-west-1.amazonaws.com", signed for
    // "eu-west-1", and "us-east-1" goes to the global host.
    if (s3Info.isCompatible || !regionName)
        return {s3Info.endPoint, s3Info.regionName};
    if (*regionName == defaultRegion)
        return {hosts.globalEndPoint, *regionName};
    return {"s3-" + *regionName + hosts.domainSuffix, *regionName};
}

void S3Rest::request(std::string_view httpMethod, const std::optional<std::string>& regionName,
                     const S3PathAndQuery& pathAndQuery, std::optional<S3Bytes> body, const S3Headers& headers,
                     std::shared_ptr<S3DownloadStream> downloadStream, Completion completion)
{
    prepare(httpMethod, regionName, pathAndQuery, std::move(body), headers, std::move(downloadStream));
    start(std::move(completion));
}

void S3Rest::prepare(std::string_view httpMethod, const std::optional<std::string>& regionName,
                     const S3PathAndQuery& pathAndQuery, std::optional<S3Bytes> body, const S3Headers& headers,
                     std::shared_ptr<S3DownloadStream> downloadStream)
{
    // With no caller sink, a fresh in-memory stream is also kept in `m_defaultDownloadStream`.
    // That member is how `makeResponse` later knows to put the collected bytes into the response
    // body.
    if (downloadStream) {
        m_downloadStream = std::move(downloadStream);
    } else {
        m_defaultDownloadStream = std::make_shared<S3MemoryDownloadStream>();
        m_downloadStream = m_defaultDownloadStream;
    }

    // Uses the hosts copied at construction, not the current process-wide pair.
    const Target where = target(m_s3Info, regionName, {defaultEndPoint, m_domainSuffix});
    // Built from its parts, never from a joined text: a key may hold "?" or "&".
    const S3URL url = S3URL::fromParts(m_s3Info.useSecure ? "https" : "http", where.host, m_s3Info.port,
                                       pathAndQuery.path, pathAndQuery.queryItems);

    const auto signer = S3Signer::makeSigner(m_s3Info.accessKeyID, m_s3Info.secretAccessKey, where.signingRegion,
                                             m_s3Info.signVersion);
    // An absent body is signed as zero bytes, so the payload hash is the hash of empty input.
    const S3ByteView signedBody = body ? S3ByteView(*body) : S3ByteView();
    auto [signedUrl, signedHeaders] = signer->signHeader(url, httpMethod, signedBody, headers);

    m_urlRequest.method = std::string(httpMethod);
    m_urlRequest.url = signedUrl.encodedAbsoluteString();
    // A header with no value is sent with an empty value.
    for (const auto& [name, value] : signedHeaders)
        m_urlRequest.headers.emplace_back(name, value.value_or(""));
    m_urlRequest.body = std::move(body);

    // Copied here for `url()` and `requestHeaders()`, because `start` moves `m_urlRequest` into
    // the task.
    m_url = m_urlRequest.url;
    m_requestHeaders = std::move(signedHeaders);
}

void S3Rest::start(Completion completion)
{
    m_completion = std::move(completion);
    // Read before `m_urlRequest` is moved into the task below; after that move the body can no
    // longer be tested.
    const bool hasBody = m_urlRequest.body.has_value();
    // `shared_from_this` requires that the object is already owned by a `std::shared_ptr`.
    auto session = platform::UrlSession::make(shared_from_this());
    auto task = session->dataTask(std::move(m_urlRequest));
    {
        std::lock_guard lock(m_mutex);
        // Only a request with a body gets an upload percent. `progressPercent` then follows upload
        // progress; without a body the value stays absent and download progress is reported.
        if (hasBody)
            m_uploadPercent = 0.0;
        m_session = session;
    }
    // The session pointer is stored and the lock released before `resume`, so `cancel` can reach
    // the session and the callbacks can take `m_mutex`.
    task->resume();
}

std::optional<S3Bytes> S3Rest::takeSentBody()
{
    std::lock_guard lock(m_mutex);
    // Leaves the member empty, so a second call returns nothing.
    return std::exchange(m_sentBody, std::nullopt);
}

void S3Rest::cancel()
{
    // The pointer is copied under the lock and the session is called outside it, so `m_mutex` is
    // never held during that call.
    std::shared_ptr<platform::UrlSession> session;
    {
        std::lock_guard lock(m_mutex);
        session = m_session;
    }
    // Never calls back synchronously, so a caller may hold its own lock here.
    if (session)
        session->invalidateAndCancel();
}

double S3Rest::progressPercent() const
{
    std::lock_guard lock(m_mutex);
    if (m_completed)
        return 100.0;
    // While a body is being sent, the upload value wins. For example, 40 percent uploaded reports
    // 40 even if download progress is non-zero.
    return m_uploadPercent ? *m_uploadPercent : m_downloadPercent;
}

bool S3Rest::isCompleted() const
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}

std::optional<double> S3Rest::uploadPercent() const
{
    std::lock_guard lock(m_mutex);
    return m_uploadPercent;
}

double S3Rest::downloadPercent() const
{
    std::lock_guard lock(m_mutex);
    return m_downloadPercent;
}

platform::UrlResponseDisposition S3Rest::didReceiveResponse(platform::UrlSession&, platform::UrlSessionTask&,
                                                            const platform::UrlResponse& response)
{
    std::lock_guard lock(m_mutex);
    // Kept so that `didReceiveData` can read Content-Length and `makeResponse` can read the status
    // and headers.
    m_receivedResponse = response;
    return platform::UrlResponseDisposition::allow;
}

void S3Rest::didReceiveData(platform::UrlSession& session, platform::UrlSessionTask&,
                            const std::vector<std::uint8_t>& data)
{
    // A refusing sink keeps what it took; the exchange ends as cancelled.
    if (!m_downloadStream->write(data))
        session.invalidateAndCancel();

    std::lock_guard lock(m_mutex);
    // For example, 512 bytes received against a Content-Length of "2048" gives 25. A response
    // without Content-Length resets the percent to 0 on every chunk.
    m_receivedSize += data.size();
    std::optional<std::string> contentLength;
    if (m_receivedResponse)
        if (const auto found = m_receivedResponse->headers.find("Content-Length");
            found != m_receivedResponse->headers.end())
            contentLength = found->second;
    if (!contentLength) {
        m_downloadPercent = 0.0;
        return;
    }
    // A length of 0 or one that does not read leaves the percent where it was.
    if (const auto length = readLength(*contentLength); length && *length != 0)
        m_downloadPercent = static_cast<double>(m_receivedSize) * 100.0 / static_cast<double>(*length);
}

void S3Rest::didSendBodyData(platform::UrlSession&, platform::UrlSessionTask&, std::int64_t,
                             std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend)
{
    std::lock_guard lock(m_mutex);
    // An empty upload counts as complete instead of dividing by zero. Otherwise, 300 of 1200 bytes
    // gives 25.
    if (totalBytesExpectedToSend == 0)
        m_uploadPercent = 100.0;
    else
        m_uploadPercent = static_cast<double>(totalBytesSent) / static_cast<double>(totalBytesExpectedToSend) * 100.0;
}

void S3Rest::didComplete(platform::UrlSession& session, platform::UrlSessionTask& task,
                         const std::optional<platform::UrlError>& error)
{
    // On a transport error only `error` is set; bytes already collected in memory are not
    // returned.
    if (error) {
        session.invalidateAndCancel();
        S3RestResponse response;
        response.error = error;
        finish(std::move(response));
        return;
    }
    // On success, the session is allowed to finish and let go. The task's request body is kept so
    // that `takeSentBody` can hand it back.
    session.finishTasksAndInvalidate();
    {
        std::lock_guard lock(m_mutex);
        m_sentBody = task.takeRequestBody();
    }
    makeResponse();
}

void S3Rest::makeResponse()
{
    S3RestResponse response;
    std::optional<platform::UrlResponse> head;
    {
        std::lock_guard lock(m_mutex);
        head = m_receivedResponse;
    }
    if (head) {
        const auto field = [&](const char* name) -> std::optional<std::string> {
            const auto found = head->headers.find(name);
            return found == head->headers.end() ? std::nullopt : std::optional(found->second);
        };
        response.contentType = field("Content-Type");
        response.eTag = field("Etag");
        response.headers = head->headers;
        response.httpStatus = static_cast<int>(head->statusCode);
    }
    // Only the in-memory sink's bytes become the body; with a caller's sink the body stays absent.
    if (m_defaultDownloadStream)
        response.body = m_defaultDownloadStream->data();
    finish(std::move(response));
}

void S3Rest::finish(S3RestResponse response)
{
    {
        std::lock_guard lock(m_mutex);
        // Set before the completion runs, so `progressPercent` reports 100 from that point on.
        m_completed = true;
    }
    // Moved out so that what the completion holds goes with this call.
    Completion completion = std::move(m_completion);
    // A moved-from `std::function` is in an unspecified state; assigning null makes it empty for
    // certain.
    m_completion = nullptr;
    if (completion)
        completion(std::move(response));
}
