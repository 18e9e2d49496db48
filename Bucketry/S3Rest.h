// One HTTP exchange with an S3 or S3-compatible server: picks the host, builds the
// URL, has the request signed, sends it through a URL session of its own, streams
// the answer into a sink, keeps upload and download percentages, and hands one
// `S3RestResponse` to its completion. It knows nothing of S3 operations, XML or
// errors; the request classes (S3Request.h) say what to send and judge the answer.
//
// Owner: held by std::shared_ptr (it is its session's delegate). The session keeps
// it alive until the exchange is over; `S3Request` keeps it while it runs and drops
// it in its completion. One object serves one exchange and is never reused.
//
// Threads: `request` runs on the caller's thread and returns once the task has been
// started; every callback, the completion included, runs later on the session's
// serial delegate queue, never on the caller's thread. `m_mutex` guards the progress
// fields and the session pointer; it is never held while the completion, the sink
// or a session call that could block runs. Lock order: a request's lock, then this.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Bucketry/S3DownloadStream.h"
#include "Bucketry/S3Info.h"
#include "Bucketry/S3MemoryDownloadStream.h"
#include "Bucketry/S3Types.h"
#include "Bucketry/S3URL.h"
#include "platform/UrlSession.h"

// What one exchange hands to its request.
struct S3RestResponse {
    // A transport failure or a cancellation; everything else is then absent or empty.
    std::optional<platform::UrlError> error;
    std::optional<int> httpStatus;
    std::optional<std::string> contentType; // "Content-Type"
    std::optional<std::string> eTag;        // "Etag"
    std::map<std::string, std::string> headers;
    // The whole answer when the in-memory sink collected it; absent with a caller's sink.
    std::optional<S3Bytes> body;
};

// A request's path and query, unencoded and kept apart, so that an object key that
// holds "?", "&", "=" or "#" reaches the server as exactly that key.
struct S3PathAndQuery {
    S3PathAndQuery() = default;
    // Explicit: a joined text is not a path, so "/b/k?acl" must not slip in here.
    explicit S3PathAndQuery(std::string path, std::vector<S3URL::QueryItem> queryItems = {})
        : path(std::move(path)), queryItems(std::move(queryItems))
    {
    }

    std::string path;                          // "/bucket/key"
    std::vector<S3URL::QueryItem> queryItems;  // in the order they are written

    // The joined, unencoded text ("/bucket?location="), for logs and tests only:
    // never split it again.
    std::string text() const;

    bool operator==(const S3PathAndQuery&) const = default;
};

class S3Rest : public platform::UrlSessionDelegate, public std::enable_shared_from_this<S3Rest> {
public:
    using Completion = std::function<void(S3RestResponse)>;

    // Amazon S3's host names: the global host that serves "us-east-1" and the domain
    // suffix of the dash-style regional hosts ("s3-" + region + suffix). A process-wide
    // setting that each exchange reads when it is made; tests point it at loopback
    // names such as "s3.localhost" and ".localhost".
    struct AmazonHosts {
        std::string globalEndPoint;
        std::string domainSuffix;

        bool operator==(const AmazonHosts&) const = default;
    };
    static AmazonHosts amazonHosts();
    static void setAmazonHosts(AmazonHosts hosts);
    // The built-in values: "s3.amazonaws.com" and ".amazonaws.com".
    static AmazonHosts defaultAmazonHosts();

    explicit S3Rest(S3Info s3Info);
    ~S3Rest() override;
    S3Rest(const S3Rest&) = delete;
    S3Rest& operator=(const S3Rest&) = delete;

    // Starts the exchange. `regionName` absent (or a compatible service): the account's
    // endpoint, signed for the account's region. No `downloadStream`: the answer is
    // collected in memory and comes back as the response's body. The completion runs
    // exactly once, on the delegate queue.
    void request(std::string_view httpMethod, const std::optional<std::string>& regionName,
                 const S3PathAndQuery& pathAndQuery, std::optional<S3Bytes> body, const S3Headers& headers,
                 std::shared_ptr<S3DownloadStream> downloadStream, Completion completion);

    // `request` in two steps: `prepare` builds and signs (hashing the body), `start`
    // makes the session and starts the task. A request holds its lock for `start`
    // alone.
    void prepare(std::string_view httpMethod, const std::optional<std::string>& regionName,
                 const S3PathAndQuery& pathAndQuery, std::optional<S3Bytes> body, const S3Headers& headers,
                 std::shared_ptr<S3DownloadStream> downloadStream);
    void start(Completion completion);

    // After a successful exchange, the request body that was sent, so that its room
    // serves the next one; none before, after a failure, or once taken.
    std::optional<S3Bytes> takeSentBody();

    // Invalidates and cancels the session; the exchange then completes with the
    // cancellation error. Before `request` and after the completion it does nothing.
    void cancel();

    // 100 once completed; else the upload percent while there is a body to send,
    // else the download percent.
    double progressPercent() const;
    bool isCompleted() const;
    std::optional<double> uploadPercent() const;
    double downloadPercent() const;

    // The encoded URL text and the header set that were sent; set by `request`.
    const std::string& url() const { return m_url; }
    const S3Headers& requestHeaders() const { return m_requestHeaders; }
    const S3Info& s3Info() const { return m_s3Info; }

    // The region every request without its own region name is served under by the
    // global host.
    static constexpr std::string_view defaultRegion = "us-east-1";

    // Where a request goes and for which region it is signed.
    struct Target {
        std::string host;
        std::string signingRegion;
    };
    static Target target(const S3Info& s3Info, const std::optional<std::string>& regionName,
                         const AmazonHosts& hosts);

    // platform::UrlSessionDelegate
    platform::UrlResponseDisposition didReceiveResponse(platform::UrlSession&, platform::UrlSessionTask&,
                                                        const platform::UrlResponse& response) override;
    void didReceiveData(platform::UrlSession& session, platform::UrlSessionTask&,
                        const std::vector<std::uint8_t>& data) override;
    void didSendBodyData(platform::UrlSession&, platform::UrlSessionTask&, std::int64_t bytesSent,
                         std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) override;
    void didComplete(platform::UrlSession& session, platform::UrlSessionTask&,
                     const std::optional<platform::UrlError>& error) override;

private:
    S3Rest(S3Info s3Info, AmazonHosts hosts);
    void makeResponse();
    void finish(S3RestResponse response);

    const std::string defaultEndPoint;
    const std::string m_domainSuffix;
    const S3Info m_s3Info;
    // Set by `prepare` and `start` before the task starts; read only afterwards.
    platform::UrlRequest m_urlRequest;
    Completion m_completion;
    std::string m_url;
    S3Headers m_requestHeaders;
    std::shared_ptr<S3DownloadStream> m_downloadStream;
    std::shared_ptr<S3MemoryDownloadStream> m_defaultDownloadStream;

    mutable std::mutex m_mutex;  // guards the fields below
    std::shared_ptr<platform::UrlSession> m_session;
    std::optional<platform::UrlResponse> m_receivedResponse;
    std::uint64_t m_receivedSize = 0;
    std::optional<double> m_uploadPercent;
    double m_downloadPercent = 0.0;
    bool m_completed = false;
    std::optional<S3Bytes> m_sentBody;
};
