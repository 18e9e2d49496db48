// URL session: HTTP and HTTPS exchanges over libcurl with delegate callbacks on a
// serial queue of the session's own. The stand-in for the platform's URL session.
//
// Owner: the caller holds the session (std::shared_ptr). The session holds its
// delegate strongly until it has been invalidated and its last task has completed;
// then it tells the delegate (didBecomeInvalid) and drops it, which is what breaks
// the usual cycle "delegate owns session, session owns delegate". A running task
// holds its session; the session holds its tasks until each one has completed.
//
// Threads: every public call is safe from any thread and never blocks on a transfer.
// Each resumed task moves its bytes on a worker of the global dispatch pool; every
// delegate callback runs on the session's serial delegate queue, one at a time, and
// never synchronously inside resume, cancel, finishTasksAndInvalidate or
// invalidateAndCancel (callers may hold locks that their callbacks take). A callback
// may block as long as it likes: the transfer pauses while delivered data waits, and
// other sessions go on meanwhile.
//
// Callback order per task: the final response head (data tasks; 1xx and followed
// redirects are not reported), then body chunks in order (data tasks) or write
// progress and the finished download (download tasks); upload progress as bytes
// leave; completion exactly once and last. After cancel no data is delivered.
//
// Locks: a session lock and a per-task lock, never held together and never held
// while a delegate callback runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Dispatch.h"

namespace platform {

// Error codes, the platform's values, which callers test.
constexpr int URL_ERROR_UNKNOWN = -1;
constexpr int URL_ERROR_CANCELLED = -999;
constexpr int URL_ERROR_BAD_URL = -1000;
constexpr int URL_ERROR_TIMED_OUT = -1001;
constexpr int URL_ERROR_UNSUPPORTED_URL = -1002;
constexpr int URL_ERROR_CANNOT_FIND_HOST = -1003;
constexpr int URL_ERROR_CANNOT_CONNECT_TO_HOST = -1004;
constexpr int URL_ERROR_NETWORK_CONNECTION_LOST = -1005;
constexpr int URL_ERROR_HTTP_TOO_MANY_REDIRECTS = -1007;
constexpr int URL_ERROR_BAD_SERVER_RESPONSE = -1011;
constexpr int URL_ERROR_SECURE_CONNECTION_FAILED = -1200;
constexpr int URL_ERROR_SERVER_CERTIFICATE_UNTRUSTED = -1202;
constexpr int URL_ERROR_CANNOT_CREATE_FILE = -3000;
constexpr int URL_ERROR_CANNOT_OPEN_FILE = -3001;

struct UrlError {
    int code = URL_ERROR_UNKNOWN;
    std::string description;

    bool isCancelled() const { return code == URL_ERROR_CANCELLED; }
    bool isTimedOut() const { return code == URL_ERROR_TIMED_OUT; }
    bool operator==(const UrlError&) const = default;
};

// One request. It goes out exactly as given: the caller's header fields only (plus
// Host and one Content-Length where a body is carried), the path verbatim.
struct UrlRequest {
    std::string method = "GET";
    std::string url;
    // Sent in this order; an empty value is sent empty; a Host here replaces the
    // URL's host in the header. A Content-Length here is ignored: the body sets it.
    std::vector<std::pair<std::string, std::string>> headers;
    // Absent: no body. POST, PUT and PATCH without a body carry "Content-Length: 0".
    std::optional<std::vector<std::uint8_t>> body;
};

// A response head, after redirects.
struct UrlResponse {
    std::string url;
    long statusCode = 0;
    // Canonical names ("Etag", "Content-Type"); repeated fields joined with ", ".
    std::map<std::string, std::string> headers;
    // From "Content-Length"; -1 when the response announces none.
    std::int64_t expectedContentLength = -1;

    // The field's value, whatever the case of the name asked for.
    std::optional<std::string> value(std::string_view name) const;
};

// "etag" and "ETag" become "Etag", "content-type" becomes "Content-Type".
std::string canonicalHeaderName(std::string_view name);

struct UrlSessionConfiguration {
    // Time allowed to establish a connection.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(60);
    // Longest time without any byte moving; time in which the delegate keeps
    // delivered data waiting does not count. There is no limit on the total.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(60);
    int maximumRedirects = 10;
};

class UrlSession;

class UrlSessionTask {
public:
    enum class Kind { data, download };
    enum class State { suspended, running, canceling, completed };

    virtual ~UrlSessionTask() = default;

    // Starts the task; a no-op unless it is suspended. Every outcome, a URL that
    // does not parse included, arrives through the delegate's completion.
    virtual void resume() = 0;
    // Thread-safe, idempotent and non-blocking. Before the completion has been
    // delivered it ends the task with URL_ERROR_CANCELLED; afterwards a no-op.
    virtual void cancel() = 0;

    virtual Kind kind() const = 0;
    virtual std::uint64_t taskIdentifier() const = 0;
    virtual State state() const = 0;
    virtual const UrlRequest& originalRequest() const = 0;
    // The final response head, once received.
    virtual std::optional<UrlResponse> response() const = 0;
    // Once the transfer has ended (after a cancel: once it has stopped), moves the
    // request body out, so that its room can carry the next one; originalRequest()
    // then has none. None before that, or once taken.
    virtual std::optional<std::vector<std::uint8_t>> takeRequestBody() { return std::nullopt; }
};

enum class UrlResponseDisposition { allow, cancel };

// Callbacks on the session's delegate queue. Each has a default that does nothing.
class UrlSessionDelegate {
public:
    virtual ~UrlSessionDelegate() = default;

    // Data tasks: the final response head, before any body chunk.
    virtual UrlResponseDisposition didReceiveResponse(UrlSession&, UrlSessionTask&, const UrlResponse&)
    {
        return UrlResponseDisposition::allow;
    }
    // Data tasks: the next body chunk. The transfer pauses while chunks wait here, so
    // a callback that blocks keeps memory bounded. To refuse data, cancel the task
    // (or invalidateAndCancel the session): no chunk follows.
    virtual void didReceiveData(UrlSession&, UrlSessionTask&, const std::vector<std::uint8_t>&) {}
    // Request body progress.
    virtual void didSendBodyData(UrlSession&, UrlSessionTask&, std::int64_t /*bytesSent*/,
                                 std::int64_t /*totalBytesSent*/, std::int64_t /*totalBytesExpectedToSend*/)
    {
    }
    // Download tasks: progress; the expected total is -1 when the response gives none.
    virtual void didWriteData(UrlSession&, UrlSessionTask&, std::int64_t /*bytesWritten*/,
                              std::int64_t /*totalBytesWritten*/, std::int64_t /*totalBytesExpectedToWrite*/)
    {
    }
    // Download tasks: the whole body is in the file, which is removed when this returns.
    virtual void didFinishDownloading(UrlSession&, UrlSessionTask&, const std::filesystem::path& /*location*/) {}
    // Exactly once per task, last.
    virtual void didComplete(UrlSession&, UrlSessionTask&, const std::optional<UrlError>&) {}
    // The session has been invalidated and its last task has completed; the session
    // drops its delegate right after.
    virtual void didBecomeInvalid(UrlSession&) {}
};

class UrlSession : public std::enable_shared_from_this<UrlSession> {
public:
    static std::shared_ptr<UrlSession> make(std::shared_ptr<UrlSessionDelegate> delegate,
                                            UrlSessionConfiguration configuration = {});
    ~UrlSession();
    UrlSession(const UrlSession&) = delete;
    UrlSession& operator=(const UrlSession&) = delete;

    // New suspended tasks. On an invalidated session a task completes with
    // URL_ERROR_CANCELLED once resumed.
    std::shared_ptr<UrlSessionTask> dataTask(UrlRequest request);
    std::shared_ptr<UrlSessionTask> downloadTask(UrlRequest request);

    // Cancels every task and invalidates the session.
    void invalidateAndCancel();
    // Lets the tasks run to their end, then invalidates the session.
    void finishTasksAndInvalidate();

    const UrlSessionConfiguration& configuration() const { return m_configuration; }
    const std::shared_ptr<DispatchQueue>& delegateQueue() const { return m_delegateQueue; }

private:
    friend class UrlSessionTaskImpl;
    UrlSession(std::shared_ptr<UrlSessionDelegate> delegate, UrlSessionConfiguration configuration);

    std::shared_ptr<UrlSessionTask> makeTask(UrlSessionTask::Kind kind, UrlRequest request);
    std::shared_ptr<UrlSessionDelegate> delegate() const;
    // On the delegate queue, after the task's completion has been delivered.
    void taskFinished(const std::shared_ptr<UrlSessionTask>& task);
    void invalidate(bool cancelTasks);
    void notifyInvalid();

    const UrlSessionConfiguration m_configuration;
    const std::shared_ptr<DispatchQueue> m_delegateQueue;

    mutable std::mutex m_mutex;  // guards the fields below
    std::shared_ptr<UrlSessionDelegate> m_delegate;
    std::set<std::shared_ptr<UrlSessionTask>> m_tasks;
    bool m_invalidated = false;
    bool m_invalidNotified = false;
};

}  // namespace platform
