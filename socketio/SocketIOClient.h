// A Socket.IO 5 client over Engine.IO 4, WebSocket transport only (Qt WebSockets),
// connected to the namespace "/". Named events go both ways; the client reconnects by
// itself after a lost connection.
//
// Items are Qt JSON values: an event's items arrive as a QJsonArray (the event name
// not included) and are sent as one. Numbers are doubles, so integers beyond 2^53
// lose precision. Binary packets are not supported: they are logged and dropped.
//
// The client's own connection states reach the handlers as events:
//   "connect"     the namespace is connected; items: the namespace ("/").
//   "disconnect"  a connection that delivered "connect" has ended; items: the reason:
//                 "io client disconnect" (disconnect()), "io server disconnect",
//                 "transport close", "ping timeout" or "transport error: ...".
//   "error"       a connection attempt failed (items: the reason), the server refused
//                 the namespace (items: the server's data, e.g. {"message": "..."}) or
//                 reconnecting gave up (items: "reconnect failed").
// Server events with these names are dropped, so a server cannot fake them.
//
// Reconnection: after a lost connection or a failed attempt, while `reconnects` is
// on, the client waits `reconnectWait` milliseconds and tries again, up to
// `reconnectAttempts` times in a row; a successful connection resets the count. A
// refused namespace and disconnect() end reconnection.
//
// Ownership and threads: made, used and destroyed on the main thread (the thread of
// the QCoreApplication); every handler runs there, from the Qt event loop, except the
// "disconnect" that disconnect() delivers before it returns. A handler may call any
// operation, and may destroy the client; no handler runs after the destructor.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace socketio {

class EngineIOConnection;
struct Packet;

struct SocketIOClientOptions {
    // Only the WebSocket transport exists: ws:// for http URLs, wss:// (TLS verified)
    // for https. false is accepted and logged, and WebSocket is used all the same.
    bool forceWebsockets = true;
    // Every client, and every connection attempt, has an engine session of its own;
    // sharing one between clients is not offered, so false changes nothing.
    bool forceNew = true;
    bool reconnects = true;
    // Milliseconds between reconnection attempts.
    int reconnectWait = 1000;
    // Reconnection attempts in a row before giving up; negative for no limit.
    int reconnectAttempts = -1;
    // The client's own log lines go to `logger` while `log` is on; never to stdout.
    bool log = false;
    std::function<void(const QString& line)> logger;
};

enum class SocketIOStatus {
    notConnected,  // connect() was never called
    disconnected,  // disconnected on purpose, refused, or reconnection gave up
    connecting,    // an attempt runs or waits (also while reconnecting)
    connected,
};

// Handed to every event handler. When the server asked for an acknowledgement,
// send() answers it (the first call only); otherwise send() does nothing.
class SocketAck {
public:
    using Sender = std::function<void(const QJsonArray& items)>;
    SocketAck() = default;
    explicit SocketAck(Sender sender);

    bool isRequested() const { return static_cast<bool>(m_state); }
    void send(const QJsonArray& items = {}) const;

private:
    struct State {
        Sender sender;
        bool sent = false;
    };
    std::shared_ptr<State> m_state;
};

using SocketEventHandler = std::function<void(const QJsonArray& items, const SocketAck& ack)>;

class SocketIOClient {
public:
    // Waits this long for the WebSocket, the open packet and the namespace answer.
    static constexpr int CONNECT_TIMEOUT_MS = 20000;
    static constexpr const char* EVENT_CONNECT = "connect";
    static constexpr const char* EVENT_DISCONNECT = "disconnect";
    static constexpr const char* EVENT_ERROR = "error";

    // `url`: http, https, ws or wss; its path is replaced by the engine path
    // "/socket.io/", its query kept. Nothing happens before connect().
    SocketIOClient(QUrl url, SocketIOClientOptions options = {});
    ~SocketIOClient();
    SocketIOClient(const SocketIOClient&) = delete;
    SocketIOClient& operator=(const SocketIOClient&) = delete;

    // Adds a handler for an event name; several handlers of one name run in the order
    // they were added.
    void on(const QString& event, SocketEventHandler handler);
    // Starts connecting unless connected or connecting; the outcome arrives as
    // "connect" or "error".
    void connect();
    // Ends the connection and any reconnection; delivers "disconnect" when connected.
    void disconnect();
    // Sends an event; false (and a log line) when not connected or the name is one of
    // the client's own events.
    bool emitEvent(const QString& event, const QJsonArray& items = {});

    SocketIOStatus status() const { return m_status; }
    const QUrl& url() const { return m_url; }

    // The WebSocket URL of the engine for a server URL; nullopt for a URL without host
    // or with another scheme.
    static std::optional<QUrl> engineUrl(const QUrl& url);

private:
    void startAttempt();
    void dropEngine();
    void onEngineOpened();
    void onEngineClosed(const QString& reason);
    void onMessage(const QString& message);
    void onEventPacket(const Packet& packet);
    void onConnectionLost(const QString& reason);
    void onAttemptFailed(const QString& reason);
    // Delivers the event, then reconnects unless the handler changed the course.
    void reportAndRetry(const QString& event, const QString& reason);
    void scheduleReconnect();
    void sendPacket(const Packet& packet);
    void deliver(const QString& event, const QJsonArray& items, std::optional<qint64> ackId = std::nullopt);
    void log(const QString& line) const;

    QUrl m_url;
    SocketIOClientOptions m_options;
    std::map<QString, std::vector<SocketEventHandler>> m_handlers;
    SocketIOStatus m_status = SocketIOStatus::notConnected;
    // The running engine session; it deletes itself once dropped.
    EngineIOConnection* m_engine = nullptr;
    // Context of queued work and engine signals; its death cancels them.
    std::unique_ptr<QObject> m_context;
    // Bumped by every attempt and by disconnect(); a stale timer finds it changed.
    quint64 m_generation = 0;
    int m_reconnectAttempt = 0;
    // Cleared by the destructor, so a handler that destroys the client stops delivery.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace socketio
