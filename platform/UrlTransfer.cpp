#include "platform/UrlTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include "platform/Dispatch.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Longest wait in one poll, so a stalled peer is noticed without a wake-up.
constexpr auto POLL_SLICE = std::chrono::milliseconds(500);
// The wait while received bytes are held back to be handed on in a larger block.
constexpr auto GATHER_SLICE = std::chrono::milliseconds(5);
// The most body bytes curl hands over in one write call.
constexpr long RECEIVE_BUFFER_BYTES = 256 * 1024;
// The most request body bytes curl passes to one send.
constexpr long SEND_BUFFER_BYTES = 256 * 1024;

CURL* easyOf(void* p) { return static_cast<CURL*>(p); }
CURLM* multiOf(void* p) { return static_cast<CURLM*>(p); }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool isToken(std::string_view s)
{
    static constexpr std::string_view EXTRA = "!#$%&'*+-.^_`|~";
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || EXTRA.find(c) != std::string_view::npos;
    });
}

// A value with a line break would smuggle a header or a request of its own.
bool isFieldValue(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool carriesBody(const std::string& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH";
}

UrlError makeError(int code, std::string_view text, const char* detail)
{
    std::string description(text);
    if (detail && *detail)
        description += std::string(" (") + detail + ")";
    return {code, description};
}

UrlError errorFromCurl(CURLcode code, const char* detail)
{
    if (!detail || !*detail)
        detail = curl_easy_strerror(code);
    switch (code) {
    case CURLE_URL_MALFORMAT:
        return makeError(URL_ERROR_BAD_URL, "The URL is not valid.", detail);
    case CURLE_UNSUPPORTED_PROTOCOL:
        return makeError(URL_ERROR_UNSUPPORTED_URL, "The URL is not supported.", detail);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return makeError(URL_ERROR_CANNOT_FIND_HOST, "A server with the specified hostname could not be found.", detail);
    case CURLE_COULDNT_CONNECT:
        return makeError(URL_ERROR_CANNOT_CONNECT_TO_HOST, "Could not connect to the server.", detail);
    case CURLE_OPERATION_TIMEDOUT:
        return makeError(URL_ERROR_TIMED_OUT, "The request timed out.", detail);
    case CURLE_TOO_MANY_REDIRECTS:
        return makeError(URL_ERROR_HTTP_TOO_MANY_REDIRECTS, "There were too many redirects.", detail);
    case CURLE_PEER_FAILED_VERIFICATION:
        return makeError(URL_ERROR_SERVER_CERTIFICATE_UNTRUSTED, "The certificate for this server is invalid.", detail);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return makeError(URL_ERROR_SECURE_CONNECTION_FAILED, "A TLS error occurred and a secure connection to the server cannot be made.", detail);
    case CURLE_WEIRD_SERVER_REPLY:
        return makeError(URL_ERROR_BAD_SERVER_RESPONSE, "The server's answer is not a valid HTTP response.", detail);
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return makeError(URL_ERROR_NETWORK_CONNECTION_LOST, "The network connection was lost.", detail);
    default:
        return makeError(URL_ERROR_UNKNOWN, "The request failed.", detail);
    }
}

std::optional<std::string> urlPart(const std::string& url, CURLUPart part)
{
    CURLU* handle = curl_url();
    std::optional<std::string> result;
    char* value = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK
        && curl_url_get(handle, part, &value, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) == CURLUE_OK) {
        result = value;
        curl_free(value);
    }
    curl_url_cleanup(handle);
    return result;
}

// A Location, possibly relative, against the URL it came from.
std::optional<std::string> resolve(const std::string& base, const std::string& location)
{
    CURLU* handle = curl_url();
    std::optional<std::string> result;
    char* value = nullptr;
    if (curl_url_set(handle, CURLUPART_URL, base.c_str(), CURLU_PATH_AS_IS) == CURLUE_OK
        && curl_url_set(handle, CURLUPART_URL, location.c_str(), CURLU_PATH_AS_IS) == CURLUE_OK
        && curl_url_get(handle, CURLUPART_URL, &value, 0) == CURLUE_OK) {
        result = value;
        curl_free(value);
    }
    curl_url_cleanup(handle);
    return result;
}

// The origin a header like Authorization belongs to: scheme, host and port.
std::string originOf(const std::string& url)
{
    std::string origin;
    for (auto part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        auto value = urlPart(url, part).value_or("");
        std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
        origin += value + "|";
    }
    return origin;
}

void eraseHeaders(std::vector<std::pair<std::string, std::string>>& headers, std::string_view name)
{
    std::erase_if(headers, [&](const auto& field) { return equalsIgnoringCase(field.first, name); });
}

// Idle curl handles, by the origin they last served. The multi handle keeps the
// connections its transfers used, so a transfer that takes the handles of the one
// before to the same origin goes over the same connection (and TLS session): the
// parts of an upload and the pages of a listing share one. A pair serves one
// transfer at a time, handed over under the pool's lock. Pairs idle longer than
// IDLE_LIFETIME are closed, so no connection stays open for long after the last
// exchange (servers close theirs after a few seconds anyway).
class HandlePool {
public:
    struct Handles {
        CURL* easy = nullptr;
        CURLM* multi = nullptr;
    };

    static HandlePool& shared()
    {
        static HandlePool* pool = new HandlePool;  // never freed: detached threads may use it
        return *pool;
    }

    Handles take(const std::string& origin)
    {
        {
            std::lock_guard lock(m_mutex);
            auto found = m_idle.find(origin);
            if (found != m_idle.end() && !found->second.empty()) {
                const Handles handles = found->second.back().handles;
                found->second.pop_back();
                --m_count;
                return handles;
            }
        }
        return {curl_easy_init(), curl_multi_init()};
    }

    void give(const std::string& origin, Handles handles)
    {
        bool scheduleSweep = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_count < MAX_IDLE) {
                m_idle[origin].push_back({handles, Clock::now()});
                ++m_count;
                handles = {};
                scheduleSweep = !m_sweepScheduled;
                m_sweepScheduled = true;
            }
        }
        close(handles);
        if (scheduleSweep)
            DispatchQueue::global()->asyncAfter(IDLE_LIFETIME, [this] { sweep(); });
    }

    static void close(Handles handles)
    {
        if (handles.easy)
            curl_easy_cleanup(handles.easy);
        if (handles.multi)
            curl_multi_cleanup(handles.multi);
    }

private:
    static constexpr auto IDLE_LIFETIME = std::chrono::seconds(3);
    static constexpr int MAX_IDLE = 16;

    struct Idle {
        Handles handles;
        Clock::time_point since;
    };

    void sweep()
    {
        std::vector<Handles> expired;
        bool again = false;
        {
            std::lock_guard lock(m_mutex);
            const auto now = Clock::now();
            for (auto it = m_idle.begin(); it != m_idle.end();) {
                auto& list = it->second;
                std::erase_if(list, [&](const Idle& idle) {
                    if (now - idle.since < IDLE_LIFETIME)
                        return false;
                    expired.push_back(idle.handles);
                    return true;
                });
                it = list.empty() ? m_idle.erase(it) : std::next(it);
            }
            m_count -= static_cast<int>(expired.size());
            again = m_count > 0;
            m_sweepScheduled = again;
        }
        for (const auto& handles : expired)
            close(handles);
        if (again)
            DispatchQueue::global()->asyncAfter(IDLE_LIFETIME / 2, [this] { sweep(); });
    }

    std::mutex m_mutex;  // guards the fields below
    std::map<std::string, std::vector<Idle>> m_idle;
    int m_count = 0;
    bool m_sweepScheduled = false;
};

}  // namespace

UrlTransfer::UrlTransfer(const UrlRequest& request, const UrlSessionConfiguration& configuration, Events& events)
    : m_request(request), m_configuration(configuration), m_events(events)
{
    static std::once_flag curlInit;
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_origin = originOf(m_request.url);
    const auto handles = HandlePool::shared().take(m_origin);
    m_easy = handles.easy;
    m_multi = handles.multi;
}

UrlTransfer::~UrlTransfer()
{
    curl_slist_free_all(static_cast<curl_slist*>(m_headerList));
    const HandlePool::Handles handles{easyOf(m_easy), multiOf(m_multi)};
    // Only handles whose last exchange ended cleanly keep their connections for the
    // next transfer; after a failure or a cancel they go with what they hold.
    if (m_reusable && handles.easy && handles.multi)
        HandlePool::shared().give(m_origin, handles);
    else
        HandlePool::close(handles);
}

void UrlTransfer::wake()
{
    curl_multi_wakeup(multiOf(m_multi));
}

UrlTransfer::Outcome UrlTransfer::run()
{
    if (!m_easy || !m_multi) {
        m_error = makeError(URL_ERROR_UNKNOWN, "The request failed.", "out of memory");
        return Outcome::failed;
    }
    // The URL is checked first, so that a text that is no URL fails the same way
    // whatever libcurl would make of it.
    if (!urlPart(m_request.url, CURLUPART_HOST)) {
        m_error = makeError(URL_ERROR_BAD_URL, "The URL is not valid.", m_request.url.c_str());
        return Outcome::failed;
    }
    const auto scheme = urlPart(m_request.url, CURLUPART_SCHEME).value_or("");
    if (scheme != "http" && scheme != "https") {
        m_error = makeError(URL_ERROR_UNSUPPORTED_URL, "The URL is not supported.", m_request.url.c_str());
        return Outcome::failed;
    }

    // A cancel that came before the start: no connection is made.
    if (m_events.poll().cancelled)
        return Outcome::cancelled;

    Attempt attempt{m_request.method, m_request.url, m_request.headers,
                    m_request.body ? &*m_request.body : nullptr};
    for (int redirects = 0;; ++redirects) {
        if (auto invalid = configure(attempt)) {
            m_error = std::move(invalid);
            return Outcome::failed;
        }
        int curlResult = CURLE_OK;
        switch (perform(curlResult)) {
        case AttemptEnd::cancelled:
            return Outcome::cancelled;
        case AttemptEnd::timedOut:
            m_error = makeError(URL_ERROR_TIMED_OUT, "The request timed out.", nullptr);
            return Outcome::failed;
        case AttemptEnd::done:
            break;
        }
        if (m_sinkError) {
            m_error = m_sinkError;
            return Outcome::failed;
        }
        if (m_resendRefused) {
            m_error = makeError(URL_ERROR_NETWORK_CONNECTION_LOST, "The network connection was lost.",
                                "the connection closed before any answer");
            return Outcome::failed;
        }
        if (curlResult != CURLE_OK) {
            m_error = errorFromCurl(static_cast<CURLcode>(curlResult), m_errorBuffer);
            return Outcome::failed;
        }
        if (!m_redirectTo) {
            m_reusable = true;
            return Outcome::finished;
        }
        if (redirects >= m_configuration.maximumRedirects) {
            m_error = makeError(URL_ERROR_HTTP_TOO_MANY_REDIRECTS, "There were too many redirects.", nullptr);
            return Outcome::failed;
        }
        attempt = redirected(attempt, *m_redirectTo);
    }
}

std::optional<UrlError> UrlTransfer::configure(const Attempt& attempt)
{
    if (!isToken(attempt.method))
        return makeError(URL_ERROR_UNKNOWN, "The request is not valid.", "bad method");

    CURL* easy = easyOf(m_easy);
    curl_easy_reset(easy);
    m_fields.clear();
    m_headDone = false;
    m_redirectTo.reset();
    m_redirectStatus = 0;
    m_lastUploaded = 0;
    m_lastDownloaded = 0;
    m_requestsReady = 0;
    m_resendRefused = false;
    m_errorBuffer[0] = 0;

    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_URL, attempt.url.c_str());
    // Object keys such as "a/../b" must reach the server as written.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_configuration.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &UrlTransfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &UrlTransfer::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // Larger body chunks than curl's 16 KiB: each chunk is one hop to the delegate
    // queue, and at 16 KiB the hops cost a download more than its bytes did.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER_BYTES);
    // And larger sends than curl's 64 KiB: a request body goes out in fewer calls.
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, SEND_BUFFER_BYTES);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &UrlTransfer::onRequestReady);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &UrlTransfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    const bool withBody = attempt.body || carriesBody(attempt.method);
    m_bodySize = attempt.body ? static_cast<std::int64_t>(attempt.body->size()) : 0;
    if (withBody) {
        static const char EMPTY[] = "";
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_bodySize));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                         attempt.body && !attempt.body->empty() ? reinterpret_cast<const char*>(attempt.body->data()) : EMPTY);
        if (attempt.method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, attempt.method.c_str());
    } else if (attempt.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (attempt.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, attempt.method.c_str());
    }

    // The caller's fields only: libcurl's own Accept, Expect and form Content-Type are
    // switched off unless the caller gives them.
    curl_slist_free_all(static_cast<curl_slist*>(m_headerList));
    curl_slist* list = nullptr;
    bool hasAccept = false, hasExpect = false, hasContentType = false;
    for (const auto& [name, value] : attempt.headers) {
        if (!isToken(name) || !isFieldValue(value)) {
            curl_slist_free_all(list);
            m_headerList = nullptr;
            return makeError(URL_ERROR_UNKNOWN, "The request is not valid.", ("bad header field " + name).c_str());
        }
        if (equalsIgnoringCase(name, "Content-Length"))
            continue;
        hasAccept |= equalsIgnoringCase(name, "Accept");
        hasExpect |= equalsIgnoringCase(name, "Expect");
        hasContentType |= equalsIgnoringCase(name, "Content-Type");
        // "Name;" is libcurl's spelling of a field sent with an empty value.
        list = curl_slist_append(list, (value.empty() ? name + ";" : name + ": " + value).c_str());
    }
    if (!hasAccept)
        list = curl_slist_append(list, "Accept:");
    if (!hasExpect)
        list = curl_slist_append(list, "Expect:");
    if (withBody && !hasContentType)
        list = curl_slist_append(list, "Content-Type:");
    m_headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    return std::nullopt;
}

UrlTransfer::AttemptEnd UrlTransfer::perform(int& curlResult)
{
    CURL* easy = easyOf(m_easy);
    CURLM* multi = multiOf(m_multi);
    curl_multi_add_handle(multi, easy);
    m_lastActivity = Clock::now();
    AttemptEnd end = AttemptEnd::done;
    for (;;) {
        int running = 0;
        curl_multi_perform(multi, &running);
        bool done = false;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                curlResult = message->data.result;
                done = true;
            }
        }
        if (done)
            break;

        const auto state = m_events.poll();
        if (state.cancelled) {
            end = AttemptEnd::cancelled;
            break;
        }
        const auto now = Clock::now();
        if (state.resume) {
            m_lastActivity = now;
            curl_easy_pause(easy, CURLPAUSE_CONT);
            continue;
        }
        // Time in which the delegate holds our data is not idle time.
        if (state.waiting)
            m_lastActivity = now;
        const auto idleLeft = m_configuration.idleTimeout - (now - m_lastActivity);
        if (idleLeft <= Clock::duration::zero()) {
            end = AttemptEnd::timedOut;
            break;
        }
        const auto slice = std::min<Clock::duration>(idleLeft, state.gathering ? GATHER_SLICE : POLL_SLICE);
        const auto sliceMs = std::chrono::duration_cast<std::chrono::milliseconds>(slice).count() + 1;
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(sliceMs), nullptr);
    }
    if (end == AttemptEnd::done && curlResult == CURLE_OK && !m_redirectTo) {
        curl_off_t sent = 0;
        if (curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK && sent > m_lastUploaded) {
            m_lastUploaded = sent;
            m_events.uploaded(sent, m_bodySize);
        }
    }
    curl_multi_remove_handle(multi, easy);
    return end;
}

UrlTransfer::Attempt UrlTransfer::redirected(const Attempt& from, const std::string& location) const
{
    Attempt next = from;
    next.url = location;
    // 307 and 308 keep method and body; 303 turns into a GET, and so do 301 and 302
    // after a POST, as browsers do.
    const bool toGet = (m_redirectStatus == 303 && from.method != "HEAD")
        || ((m_redirectStatus == 301 || m_redirectStatus == 302) && from.method == "POST");
    if (toGet) {
        next.method = "GET";
        next.body = nullptr;
        eraseHeaders(next.headers, "Content-Type");
    }
    // Credentials and the caller's Host belong to the origin they were made for.
    if (originOf(from.url) != originOf(next.url)) {
        eraseHeaders(next.headers, "Authorization");
        eraseHeaders(next.headers, "Host");
    }
    return next;
}

std::size_t UrlTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* transfer = static_cast<UrlTransfer*>(self);
    transfer->m_lastActivity = Clock::now();
    transfer->headerLine(std::string_view(data, size * count));
    return size * count;
}

void UrlTransfer::headerLine(std::string_view line)
{
    if (m_headDone || m_redirectTo)
        return;  // trailers, or the head of a response we do not report
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (line.empty()) {
        headersEnded();
        return;
    }
    if (startsWithIgnoringCase(line, "HTTP/")) {
        m_fields.clear();
        return;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !m_fields.empty()) {
        m_fields.back().second += " ";
        m_fields.back().second += trim(line);
        return;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    m_fields.emplace_back(canonicalHeaderName(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
}

void UrlTransfer::headersEnded()
{
    CURL* easy = easyOf(m_easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status / 100 == 1) {
        m_fields.clear();
        return;
    }
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    const std::string url = effective ? effective : "";
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
        auto location = std::find_if(m_fields.begin(), m_fields.end(), [](const auto& f) { return f.first == "Location"; });
        if (location != m_fields.end()) {
            auto target = resolve(url, location->second);
            if (target && (startsWithIgnoringCase(*target, "http://") || startsWithIgnoringCase(*target, "https://"))) {
                m_redirectTo = std::move(target);
                m_redirectStatus = status;
                return;
            }
        }
    }
    UrlResponse response;
    response.url = url;
    response.statusCode = status;
    for (auto& [name, value] : m_fields) {
        auto [it, inserted] = response.headers.emplace(name, value);
        if (!inserted)
            it->second += ", " + value;
    }
    if (auto length = response.headers.find("Content-Length"); length != response.headers.end()) {
        try {
            std::size_t used = 0;
            const auto value = std::stoll(length->second, &used);
            if (used == length->second.size() && value >= 0)
                response.expectedContentLength = value;
        } catch (const std::exception&) {
        }
    }
    m_fields.clear();
    m_headDone = true;
    m_events.head(response);
}

std::size_t UrlTransfer::onWrite(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* transfer = static_cast<UrlTransfer*>(self);
    const std::size_t bytes = size * count;
    if (transfer->m_redirectTo || !transfer->m_headDone)
        return bytes;  // the body of a redirect goes nowhere
    transfer->m_lastActivity = Clock::now();
    switch (transfer->m_events.body(data, bytes)) {
    case Events::BodyAnswer::taken:
        return bytes;
    case Events::BodyAnswer::pause:
        return CURL_WRITEFUNC_PAUSE;
    case Events::BodyAnswer::refuse:
        break;
    }
    return 0;
}

int UrlTransfer::onRequestReady(void* self, char*, char*, int, int)
{
    // libcurl sends a request again, on a new connection, when a kept-alive one
    // closes before any answer. The server may have acted on the first one (a POST
    // that started an upload), and a connection cut on purpose must fail as it
    // would on a new connection: the exchange fails instead.
    auto* transfer = static_cast<UrlTransfer*>(self);
    if (transfer->m_requestsReady++ == 0)
        return CURL_PREREQFUNC_OK;
    transfer->m_resendRefused = true;
    return CURL_PREREQFUNC_ABORT;
}

int UrlTransfer::onProgress(void* self, std::int64_t, std::int64_t dlNow, std::int64_t, std::int64_t ulNow)
{
    auto* transfer = static_cast<UrlTransfer*>(self);
    if (dlNow != transfer->m_lastDownloaded) {
        transfer->m_lastDownloaded = dlNow;
        transfer->m_lastActivity = Clock::now();
    }
    if (ulNow > transfer->m_lastUploaded) {
        transfer->m_lastUploaded = ulNow;
        transfer->m_lastActivity = Clock::now();
        transfer->m_events.uploaded(ulNow, transfer->m_bodySize);
    }
    return 0;
}

std::string canonicalHeaderName(std::string_view name)
{
    std::string result(name);
    bool wordStart = true;
    for (char& c : result) {
        const auto u = static_cast<unsigned char>(c);
        c = static_cast<char>(wordStart ? std::toupper(u) : std::tolower(u));
        wordStart = c == '-';
    }
    return result;
}

std::optional<std::string> UrlResponse::value(std::string_view name) const
{
    if (auto it = headers.find(canonicalHeaderName(name)); it != headers.end())
        return it->second;
    for (const auto& [key, field] : headers)
        if (equalsIgnoringCase(key, name))
            return field;
    return std::nullopt;
}

}  // namespace platform
