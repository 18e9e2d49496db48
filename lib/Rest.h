// One HTTP request over a URL session of its own, its answer handed to a completion.
// Rest knows nothing of JSON or status codes: it neither judges nor parses.
//
// Owner: a service request holds the Rest (always through std::shared_ptr, e.g.
// std::make_shared<Rest>()) and cancels it with session()->invalidateAndCancel().
// The session holds its delegate, the Rest, until the answer has been delivered;
// then the session ends itself and lets the Rest go.
//
// Threads: request() runs on the caller's thread; the completion runs exactly once,
// on the session's delegate queue, never on the main thread. Nothing in Rest takes
// a lock, so the completion may take the owner's, and the owner may cancel while
// holding it.
#pragma once

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/UrlSession.h"

// Either an error alone, or an HTTP answer: status and body, and the content type
// when the server sent one.
struct RestResponse {
    std::optional<platform::UrlError> error;
    std::optional<std::int64_t> httpStatus;
    std::optional<std::string> contentType;
    std::optional<QByteArray> body;
};

class Rest final : public platform::UrlSessionDelegate, public std::enable_shared_from_this<Rest> {
public:
    using Completion = std::function<void(const RestResponse&)>;

    Rest() = default;
    Rest(const Rest&) = delete;
    Rest& operator=(const Rest&) = delete;

    // Starts the request and returns at once; called once per Rest. Header fields
    // are sent in the map's order. Every started request gets exactly one
    // completion, also when the URL does not parse.
    void request(const std::string& method, const std::string& url, const std::map<std::string, std::string>& headers,
                 const std::optional<QByteArray>& body, Completion completion);

    // Set once request() has returned: the owner cancels through it.
    const std::shared_ptr<platform::UrlSession>& session() const { return m_session; }
    // Share of the body received, in percent; 0 while the size is unknown.
    double progress() const { return m_progress; }

    // The session's callbacks, on its delegate queue.
    void didWriteData(platform::UrlSession&, platform::UrlSessionTask&, std::int64_t bytesWritten,
                      std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) override;
    void didFinishDownloading(platform::UrlSession&, platform::UrlSessionTask& task,
                              const std::filesystem::path& location) override;
    void didComplete(platform::UrlSession&, platform::UrlSessionTask&,
                     const std::optional<platform::UrlError>& error) override;

private:
    void answer(const RestResponse& response);

    Completion m_completion;
    std::shared_ptr<platform::UrlSession> m_session;
    std::atomic<double> m_progress{0.0};
    bool m_answered = false;  // delegate queue only
};
