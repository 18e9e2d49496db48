// A scripted HTTP/1.1 server on 127.0.0.1 (a free port) for tests of HTTP clients.
// It records every raw request and hands each one to the test's handler, which
// writes whatever bytes it likes, stalls until released, or closes the connection.
//
// Threads: one accepting thread and one thread per connection; the handler runs on
// the connection's thread. The destructor releases stalled handlers, closes every
// connection and joins all threads.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// One parsed request. head keeps the raw bytes for tests that check exact formatting, while
// method, target and headers are split out of it; body holds exactly Content-Length bytes.
struct RecordedRequest {
    std::string head;  // request line and header lines as received, without the blank line
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
    std::string body;

    // Answers the first field whose name matches, ignoring case, so a repeated header gives only
    // its first value. Leading spaces of the value are trimmed; trailing ones are kept.
    std::optional<std::string> header(std::string_view name) const
    {
        for (const auto& [key, value] : headers)
            if (equalNames(key, name))
                return value;
        return std::nullopt;
    }
    std::vector<std::string> headerNames() const
    {
        std::vector<std::string> names;
        for (const auto& field : headers)
            names.push_back(field.first);
        return names;
    }

    // An ASCII comparison that ignores case. The cast to unsigned char keeps tolower defined for
    // bytes above 127.
    static bool equalNames(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }
};

class LoopbackHttpServer {
public:
    // Handed to the handler for a single request, on the connection's thread. It writes straight
    // to the socket and lives only while the handler runs.
    class Exchange {
    public:
        Exchange(LoopbackHttpServer& server, int fd, RecordedRequest request)
            : request(std::move(request)), m_server(server), m_fd(fd)
        {
        }
        const RecordedRequest request;

        // False once the peer is gone.
        bool send(std::string_view bytes)
        {
            // send may take only part of the bytes, so the loop goes on until all are written.
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE.
            while (!bytes.empty()) {
                const auto sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (sent <= 0)
                    return false;
                bytes.remove_prefix(static_cast<std::size_t>(sent));
            }
            return true;
        }
        // The connection closes once the handler returns.
        void close() { m_close = true; }
        // Blocks until the test calls release() or the server stops.
        void waitForRelease() { m_server.waitForRelease(); }
        // serve reads this after the handler returns, to end the keep-alive loop.
        bool closing() const { return m_close; }

    private:
        LoopbackHttpServer& m_server;
        int m_fd;
        bool m_close = false;
    };
    using Handler = std::function<void(Exchange&)>;

    // Binds to port 0, so the kernel picks a free port, and reads the chosen port back with
    // getsockname. The accept thread starts only after that, so port() is valid once construction
    // returns. A failure to bind, listen or read the port throws with no thread started.
    explicit LoopbackHttpServer(Handler handler) : m_handler(std::move(handler))
    {
        m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listenFd, 64) != 0
            || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(m_listenFd);
            throw std::runtime_error("loopback server cannot listen");
        }
        m_port = ntohs(address.sin_port);
        m_acceptThread = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackHttpServer() { stop(); }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const { return m_port; }
    std::string url(std::string_view path = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
    }

    // A copy taken under the lock, so a test can read it while connection threads append.
    std::vector<RecordedRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::size_t requestCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests.size();
    }
    // Connections whose handler has returned and which the server has closed or the peer has left.
    std::size_t finishedConnections() const
    {
        std::lock_guard lock(m_mutex);
        return m_finishedConnections;
    }

    // A one-way flag: nothing resets it, so once released, every current and later waitForRelease
    // returns at once.
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_cv.notify_all();
    }

    void waitForRelease()
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers a release that came before the wait and any spurious wakeup. stop()
        // also ends the wait, so a stalled handler cannot keep the join in stop() waiting.
        m_cv.wait(lock, [this] { return m_released || m_stopping; });
    }

    // Running it a second time does nothing. Shutting down the connection sockets wakes threads
    // blocked in recv, and the notify wakes stalled handlers, so the joins below can finish.
    // Shutting down the listening socket makes the blocked accept fail, which ends the accept
    // loop. That thread is joined before the connection threads are walked, because it is the only
    // one that adds to them; after the join, no thread changes the lists.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
            // shutdown, not close, keeps each descriptor number owned until the joins are done.
            for (int fd : m_connectionFds)
                ::shutdown(fd, SHUT_RDWR);
        }
        m_cv.notify_all();
        ::shutdown(m_listenFd, SHUT_RDWR);
        m_acceptThread.join();
        ::close(m_listenFd);
        for (auto& thread : m_connectionThreads)
            thread.join();
        for (int fd : m_connectionFds)
            ::close(fd);
    }

    // A complete response with a Content-Length.
    static std::string response(int status, const std::vector<std::pair<std::string, std::string>>& headers,
                                std::string_view body)
    {
        // The reason phrase is always "Status". Content-Length is added after the given headers,
        // so the given headers should not carry one. Example: response(404, {{"X", "1"}}, "no")
        // gives "HTTP/1.1 404 Status\r\nX: 1\r\nContent-Length: 2\r\n\r\nno".
        std::string text = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
        for (const auto& [name, value] : headers)
            text += name + ": " + value + "\r\n";
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        text += body;
        return text;
    }

private:
    // The stopping flag is checked under the lock that stop() takes. A connection accepted once
    // stop has begun is therefore closed here, never added to the lists that stop() walks.
    void acceptLoop()
    {
        for (;;) {
            // accept blocks outside the lock, so stop() can take the lock meanwhile.
            const int fd = ::accept(m_listenFd, nullptr, nullptr);
            std::lock_guard lock(m_mutex);
            if (fd < 0 || m_stopping) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            m_connectionFds.push_back(fd);
            m_connectionThreads.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Serves keep-alive. Requests are read one after another from the same buffer until the peer
    // closes, a request cannot be read whole, or the handler asks to close. Each request is
    // recorded before its handler runs, so a request seen in requests() may still be waiting for
    // its reply.
    void serve(int fd)
    {
        std::string buffer;
        for (;;) {
            auto request = readRequest(fd, buffer);
            if (!request)
                break;
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(*request);
            }
            Exchange exchange(*this, fd, std::move(*request));
            m_handler(exchange);
            if (exchange.closing())
                break;
        }
        std::lock_guard lock(m_mutex);
        ::shutdown(fd, SHUT_RDWR);
        // The count goes up only after the socket has been shut down.
        ++m_finishedConnections;
        // The descriptor stays open until stop(), so a reused number never gets shut down by mistake.
    }

    // Bytes after the blank line stay in buffer, so a pipelined next request, or body bytes
    // already read, are kept. Example: buffer "GET /x HTTP/1.1\r\nHost: a\r\n\r\n" gives method
    // GET, target /x, one header (Host, a), an empty body and an empty buffer.
    static std::optional<RecordedRequest> readRequest(int fd, std::string& buffer)
    {
        std::size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!readMore(fd, buffer))
                return std::nullopt;
        RecordedRequest request;
        request.head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        std::size_t lineEnd = request.head.find("\r\n");
        const std::string requestLine = request.head.substr(0, lineEnd);
        const auto firstSpace = requestLine.find(' ');
        const auto secondSpace = requestLine.find(' ', firstSpace + 1);
        request.method = requestLine.substr(0, firstSpace);
        request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        std::size_t contentLength = 0;
        // Walks the lines after the request line and skips any line without a colon. The last line
        // has no CRLF inside head, so find gives npos, the substring runs to the end, and the loop
        // stops after it.
        while (lineEnd != std::string::npos) {
            const auto start = lineEnd + 2;
            lineEnd = request.head.find("\r\n", start);
            const std::string line = request.head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const auto colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            request.headers.emplace_back(line.substr(0, colon), value);
            // The body length comes from Content-Length alone. Without that header the body is
            // empty.
            if (RecordedRequest::equalNames(line.substr(0, colon), "Content-Length"))
                contentLength = std::stoul(value);
        }
        // Part or all of the body may already be in the buffer from reading the head.
        while (buffer.size() < contentLength)
            if (!readMore(fd, buffer))
                return std::nullopt;
        request.body = buffer.substr(0, contentLength);
        buffer.erase(0, contentLength);
        return request;
    }

    // Gives false both on an orderly close (0) and on an error, and either one ends the request.
    static bool readMore(int fd, std::string& buffer)
    {
        char chunk[65536];
        const auto received = ::recv(fd, chunk, sizeof chunk, 0);
        if (received <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(received));
        return true;
    }

    Handler m_handler;
    int m_listenFd = -1;
    std::uint16_t m_port = 0;
    std::thread m_acceptThread;

    // Guards every field below it. m_connectionThreads is written only by the accept thread, and
    // only under this lock.
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
    bool m_stopping = false;
    std::vector<int> m_connectionFds;
    std::vector<std::thread> m_connectionThreads;
    std::vector<RecordedRequest> m_requests;
    std::size_t m_finishedConnections = 0;
};

// A port on 127.0.0.1 where nothing listens.
inline std::uint16_t closedLoopbackPort()
{
    // Binds to port 0 to learn a free port, then closes the socket without listening on it, so a
    // connection to the port is refused. Another process may take the port afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace testsupport
