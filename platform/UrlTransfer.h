// One HTTP exchange over libcurl, redirects included, run on the calling thread.
// The URL session's tasks drive it; nothing else should. Connections outlive it for
// a few seconds: the next exchange with the same origin goes over the same one.
//
// Owner: the task that runs it, on one worker thread. Only wake() may be called
// from other threads, and only while the transfer exists (the task guards that).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/UrlSession.h"

namespace platform {

class UrlTransfer {
public:
    // Called on the transfer's thread, from inside libcurl.
    class Events {
    public:
        enum class BodyAnswer { taken, pause, refuse };
        struct Status {
            bool cancelled = false;
            bool resume = false;   // the delegate has caught up: continue after a pause
            bool waiting = false;  // the delegate still holds delivered data
            bool gathering = false;  // body bytes wait to be handed on: poll again soon
        };

        virtual ~Events() = default;
        virtual void head(const UrlResponse& response) = 0;
        virtual BodyAnswer body(const char* data, std::size_t size) = 0;
        virtual void uploaded(std::int64_t totalSent, std::int64_t totalExpected) = 0;
        virtual Status poll() = 0;
    };

    enum class Outcome { finished, failed, cancelled };

    UrlTransfer(const UrlRequest& request, const UrlSessionConfiguration& configuration, Events& events);
    ~UrlTransfer();
    UrlTransfer(const UrlTransfer&) = delete;
    UrlTransfer& operator=(const UrlTransfer&) = delete;

    // Runs the exchange to its end.
    Outcome run();
    // Set when run() answered failed.
    const std::optional<UrlError>& error() const { return m_error; }
    // Makes run() look at Events::poll() soon. Thread-safe.
    void wake();

    // A failure of the sink (a download file that cannot be written).
    void setSinkError(UrlError error) { m_sinkError = std::move(error); }

private:
    struct Attempt {
        std::string method;
        std::string url;
        std::vector<std::pair<std::string, std::string>> headers;
        const std::vector<std::uint8_t>* body = nullptr;
    };
    enum class AttemptEnd { done, cancelled, timedOut };

    std::optional<UrlError> configure(const Attempt& attempt);
    AttemptEnd perform(int& curlResult);
    Attempt redirected(const Attempt& from, const std::string& location) const;

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self);
    static int onRequestReady(void* self, char* remoteIp, char* localIp, int remotePort, int localPort);
    static int onProgress(void* self, std::int64_t dlTotal, std::int64_t dlNow, std::int64_t ulTotal, std::int64_t ulNow);
    void headerLine(std::string_view line);
    void headersEnded();

    const UrlRequest& m_request;
    const UrlSessionConfiguration& m_configuration;
    Events& m_events;
    // Taken from a pool of idle handles for the request's origin and given back
    // (with the connections they keep) when the exchange has ended cleanly.
    std::string m_origin;
    void* m_easy = nullptr;
    void* m_multi = nullptr;
    bool m_reusable = false;
    void* m_headerList = nullptr;
    char m_errorBuffer[256] = {};
    std::optional<UrlError> m_error;
    std::optional<UrlError> m_sinkError;

    // Per attempt, on the transfer thread only.
    std::vector<std::pair<std::string, std::string>> m_fields;
    bool m_headDone = false;
    std::optional<std::string> m_redirectTo;
    long m_redirectStatus = 0;
    std::int64_t m_bodySize = 0;
    std::int64_t m_lastUploaded = 0;
    std::int64_t m_lastDownloaded = 0;
    int m_requestsReady = 0;       // times libcurl was about to send the request
    bool m_resendRefused = false;  // it wanted to send it again: refused
    std::chrono::steady_clock::time_point m_lastActivity;
};

}  // namespace platform
