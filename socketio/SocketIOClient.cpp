/*
 * Drives one Socket.IO connection over at most one EngineIOConnection at a time. connect() starts
 * an attempt that builds the engine URL, wires the engine's signals through m_context and arms a
 * time-out; when the engine opens, a connect packet goes out, and the server's answer moves the
 * status to connected. Incoming messages are parsed, filtered by namespace and status, and event
 * packets reach the registered handlers through deliver(). Lost connections and failed attempts go
 * through reportAndRetry(), which may schedule another attempt. m_generation changes at every
 * change of course, so timers and ack senders from an older attempt find a mismatch and do
 * nothing; m_alive lets running code notice that a handler destroyed the client.
 */
#include "socketio/SocketIOClient.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include "socketio/EngineIOConnection.h"
#include "socketio/SocketIOPacket.h"

namespace socketio {

namespace {

const QString ENGINE_PATH = QStringLiteral("/socket.io/");
const QString NAMESPACE = QStringLiteral("/");

// The three names the client delivers itself; onEventPacket drops server events with them and
// emitEvent refuses to send them.
bool isClientEvent(const QString& event)
{
    return event == QLatin1String(SocketIOClient::EVENT_CONNECT) ||
           event == QLatin1String(SocketIOClient::EVENT_DISCONNECT) ||
           event == QLatin1String(SocketIOClient::EVENT_ERROR);
}

}  // namespace

// All copies of one ack share this State, so the sent flag holds across every copy handed to the
// handlers.
SocketAck::SocketAck(Sender sender) : m_state(std::make_shared<State>(State{std::move(sender), false})) {}

void SocketAck::send(const QJsonArray& items) const
{
    // A default-constructed ack has no state, so send() does nothing when no acknowledgement was
    // asked; setting the flag before calling the sender makes any second send a no-op, even one
    // made from inside the sender.
    if (!m_state || m_state->sent)
        return;
    m_state->sent = true;
    m_state->sender(items);
}

SocketIOClient::SocketIOClient(QUrl url, SocketIOClientOptions options)
    : m_url(std::move(url)), m_options(std::move(options)), m_context(std::make_unique<QObject>())
{
    // Timers and signal connections live on m_context in the constructing thread, which must
    // therefore be the application's main thread.
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!m_options.forceWebsockets)
        log(QStringLiteral("only the WebSocket transport exists; using it"));
}

SocketIOClient::~SocketIOClient()
{
    // Resetting m_alive first makes every weak_ptr held by deliver(), reportAndRetry() or an ack
    // sender report expired, so a handler that destroys the client stops further delivery.
    m_alive.reset();
    dropEngine();
}

std::optional<QUrl> SocketIOClient::engineUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    QUrl result = url;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        result.setScheme(QStringLiteral("ws"));
    else if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        result.setScheme(QStringLiteral("wss"));
    else
        return std::nullopt;
    // An unsupported scheme and a URL without a host both answer nullopt.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    result.setPath(ENGINE_PATH);
    result.setFragment({});
    // Existing EIO and transport items are removed before the fixed ones are appended, so neither
    // appears twice.
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("EIO"));
    query.removeAllQueryItems(QStringLiteral("transport"));
    query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    result.setQuery(query);
    return result;
}

void SocketIOClient::on(const QString& event, SocketEventHandler handler)
{
    // Empty handlers are ignored, so deliver() never calls an empty std::function.
    if (handler)
        m_handlers[event].push_back(std::move(handler));
}

void SocketIOClient::connect()
{
    if (m_status == SocketIOStatus::connected || m_status == SocketIOStatus::connecting)
        return;
    // A fresh connect() starts counting reconnection attempts from zero; scheduleReconnect()
    // compares this count with reconnectAttempts.
    m_reconnectAttempt = 0;
    startAttempt();
}

void SocketIOClient::startAttempt()
{
    // Dropping the old engine and bumping the generation leaves the previous attempt's time-out
    // and any pending reconnect timer stale.
    dropEngine();
    const quint64 generation = ++m_generation;
    m_status = SocketIOStatus::connecting;

    const std::optional<QUrl> url = engineUrl(m_url);
    if (!url) {
        // Retrying cannot mend the address.
        m_status = SocketIOStatus::disconnected;
        log(QStringLiteral("invalid server URL %1").arg(m_url.toString()));
        // The error is delivered later from the event loop, so no handler runs inside the caller's
        // connect().
        QTimer::singleShot(0, m_context.get(), [this] {
            deliver(QLatin1String(EVENT_ERROR), {QStringLiteral("invalid URL")});
        });
        return;
    }

    m_engine = new EngineIOConnection;
    // With m_context as the receiver, destroying the client disconnects these signals and cancels
    // the pending timers.
    QObject::connect(m_engine, &EngineIOConnection::opened, m_context.get(), [this] { onEngineOpened(); });
    QObject::connect(m_engine, &EngineIOConnection::messageReceived, m_context.get(),
                     [this](const QString& message) { onMessage(message); });
    QObject::connect(m_engine, &EngineIOConnection::closed, m_context.get(),
                     [this](const QString& reason) { onEngineClosed(reason); });
    QObject::connect(m_engine, &EngineIOConnection::logLine, m_context.get(),
                     [this](const QString& line) { log(line); });
    // The time-out acts only if this attempt is still the current one and still connecting; a
    // connect or refusal packet bumps the generation and so disarms it.
    QTimer::singleShot(CONNECT_TIMEOUT_MS, m_context.get(), [this, generation] {
        if (generation == m_generation && m_status == SocketIOStatus::connecting && m_engine) {
            dropEngine();
            onAttemptFailed(QStringLiteral("connect timeout"));
        }
    });
    // Opened only after every signal is connected, so no engine report is missed.
    m_engine->open(*url);
}

void SocketIOClient::dropEngine()
{
    if (!m_engine)
        return;
    // The engine deletes itself; clearing the pointer makes sendPacket() and emitEvent() see no
    // engine afterwards.
    m_engine->closeAndDelete();
    m_engine = nullptr;
}

void SocketIOClient::onEngineOpened()
{
    // A default Packet targets "/", which encodePacket() leaves out, so the server receives a bare
    // connect packet.
    Packet connectPacket;
    connectPacket.type = PacketType::connect;
    sendPacket(connectPacket);
}

void SocketIOClient::onEngineClosed(const QString& reason)
{
    // The engine reports once and is done; it deletes itself when dropped.
    dropEngine();
    // A closure after "connect" is a lost connection reported as "disconnect"; during an attempt
    // it is a failed attempt reported as "error"; when notConnected or disconnected nothing is
    // reported.
    if (m_status == SocketIOStatus::connected)
        onConnectionLost(reason);
    else if (m_status == SocketIOStatus::connecting)
        onAttemptFailed(reason);
}

void SocketIOClient::onMessage(const QString& message)
{
    const PacketParseResult parsed = parsePacket(message);
    if (!parsed.packet) {
        // Only the first 64 characters of the message go into the log line.
        log(QStringLiteral("packet dropped (%1): %2").arg(parsed.error, message.left(64)));
        return;
    }
    const Packet& packet = *parsed.packet;
    if (packet.nsp != NAMESPACE) {
        log(QStringLiteral("packet for namespace %1 dropped").arg(packet.nsp));
        return;
    }
    // Connect and connect-error answers count only while an attempt waits for them.
    const bool waitingForNamespace = m_status == SocketIOStatus::connecting;
    switch (packet.type) {
    case PacketType::connect:
        if (!waitingForNamespace) {
            log(QStringLiteral("connect packet while connected dropped"));
            return;
        }
        m_status = SocketIOStatus::connected;
        // A success resets the count, so a later loss gets the full number of reconnection
        // attempts.
        m_reconnectAttempt = 0;
        ++m_generation;  // ends the connect time-out
        log(QStringLiteral("connected"));
        deliver(QLatin1String(EVENT_CONNECT), {NAMESPACE});
        return;
    case PacketType::connectError: {
        if (!waitingForNamespace) {
            log(QStringLiteral("connect error packet while connected dropped"));
            return;
        }
        // The server said no: trying again would only be refused again.
        dropEngine();
        // Disarms the connect time-out; with status disconnected rather than connecting, no
        // reconnection follows.
        ++m_generation;
        m_status = SocketIOStatus::disconnected;
        log(QStringLiteral("namespace refused"));
        // A refusal without data still reports something to the error handlers.
        const QJsonValue data = packet.data.isUndefined() ? QJsonValue(QStringLiteral("refused")) : packet.data;
        deliver(QLatin1String(EVENT_ERROR), {data});
        return;
    }
    case PacketType::disconnect:
        // A disconnect packet during an attempt or after disconnect() is ignored.
        if (m_status != SocketIOStatus::connected)
            return;
        dropEngine();
        // The server's disconnect is handled as a lost connection, so with reconnects on the
        // client tries again.
        onConnectionLost(QStringLiteral("io server disconnect"));
        return;
    case PacketType::event:
        onEventPacket(packet);
        return;
    case PacketType::ack:
        // This client never asks for acknowledgements.
        log(QStringLiteral("unexpected ack dropped"));
        return;
    case PacketType::binaryEvent:
    case PacketType::binaryAck:
        // Its attachments follow as binary frames, which the engine drops.
        log(QStringLiteral("binary packet dropped"));
        return;
    }
}

void SocketIOClient::onEventPacket(const Packet& packet)
{
    if (m_status != SocketIOStatus::connected) {
        log(QStringLiteral("event before connect dropped"));
        return;
    }
    const QJsonArray array = packet.data.toArray();
    // Example: data ["chat", {"text":"hi"}, 3] gives event "chat" and items [{"text":"hi"}, 3];
    // data "chat" or [1, "x"] is dropped.
    if (!packet.data.isArray() || array.isEmpty() || !array.first().isString()) {
        log(QStringLiteral("event without a name dropped"));
        return;
    }
    const QString event = array.first().toString();
    if (isClientEvent(event)) {
        log(QStringLiteral("server event named %1 dropped").arg(event));
        return;
    }
    QJsonArray items;
    for (qsizetype i = 1; i < array.size(); ++i)
        items.append(array.at(i));
    // A packet id makes deliver() build an ack that answers this id.
    deliver(event, items, packet.id);
}

void SocketIOClient::onConnectionLost(const QString& reason)
{
    log(QStringLiteral("connection lost: %1").arg(reason));
    reportAndRetry(QLatin1String(EVENT_DISCONNECT), reason);
}

void SocketIOClient::onAttemptFailed(const QString& reason)
{
    log(QStringLiteral("connection attempt failed: %1").arg(reason));
    reportAndRetry(QLatin1String(EVENT_ERROR), reason);
}

void SocketIOClient::reportAndRetry(const QString& event, const QString& reason)
{
    const std::weak_ptr<bool> alive = m_alive;
    // Set before delivering, so handlers see connecting when a retry will follow and can change
    // course with disconnect().
    m_status = m_options.reconnects ? SocketIOStatus::connecting : SocketIOStatus::disconnected;
    // Any disconnect() or new attempt made by a handler bumps the generation, which the check
    // below detects.
    const quint64 generation = ++m_generation;
    deliver(event, {reason});
    // The handler may have disconnected, reconnected or destroyed the client.
    if (alive.expired() || generation != m_generation || m_status != SocketIOStatus::connecting)
        return;
    scheduleReconnect();
}

void SocketIOClient::scheduleReconnect()
{
    // Example: with reconnectAttempts 3, the call after the third failed attempt finds the count
    // at 3 and gives up with "reconnect failed"; a negative limit never gives up.
    if (m_options.reconnectAttempts >= 0 && m_reconnectAttempt >= m_options.reconnectAttempts) {
        m_status = SocketIOStatus::disconnected;
        ++m_generation;
        log(QStringLiteral("reconnect failed after %1 attempts").arg(m_reconnectAttempt));
        deliver(QLatin1String(EVENT_ERROR), {QStringLiteral("reconnect failed")});
        return;
    }
    ++m_reconnectAttempt;
    // Not bumped here: reportAndRetry() already did, so the timer fires into an attempt only if
    // nothing changed course during the wait.
    const quint64 generation = m_generation;
    log(QStringLiteral("reconnecting in %1 ms (attempt %2)").arg(m_options.reconnectWait).arg(m_reconnectAttempt));
    // A negative wait is clamped to zero.
    QTimer::singleShot(std::max(0, m_options.reconnectWait), m_context.get(), [this, generation] {
        if (generation == m_generation && m_status == SocketIOStatus::connecting)
            startAttempt();
    });
}

void SocketIOClient::disconnect()
{
    // Bumping first cancels any pending time-out or reconnect timer and makes outstanding ack
    // senders stale.
    ++m_generation;
    const bool wasConnected = m_status == SocketIOStatus::connected;
    if (wasConnected) {
        Packet packet;
        packet.type = PacketType::disconnect;
        // Sent before dropEngine(), because sendPacket() needs m_engine.
        sendPacket(packet);
    }
    dropEngine();
    // A client that never connected stays notConnected.
    if (m_status != SocketIOStatus::notConnected)
        m_status = SocketIOStatus::disconnected;
    // Delivered last, after the state is settled, so a handler calling connect() starts a fresh
    // attempt.
    if (wasConnected)
        deliver(QLatin1String(EVENT_DISCONNECT), {QStringLiteral("io client disconnect")});
}

bool SocketIOClient::emitEvent(const QString& event, const QJsonArray& items)
{
    if (isClientEvent(event)) {
        log(QStringLiteral("emit of reserved event %1 refused").arg(event));
        return false;
    }
    if (m_status != SocketIOStatus::connected || !m_engine) {
        log(QStringLiteral("emit of %1 while not connected dropped").arg(event));
        return false;
    }
    // Example: emitEvent("chat", [1, 2]) sends data ["chat",1,2], encoded as 2["chat",1,2].
    QJsonArray data{event};
    for (const QJsonValue& item : items)
        data.append(item);
    Packet packet;
    packet.type = PacketType::event;
    packet.data = data;
    sendPacket(packet);
    return true;
}

void SocketIOClient::sendPacket(const Packet& packet)
{
    // Without an engine the packet is silently dropped.
    if (m_engine)
        m_engine->sendMessage(encodePacket(packet));
}

void SocketIOClient::deliver(const QString& event, const QJsonArray& items, std::optional<qint64> ackId)
{
    const auto found = m_handlers.find(event);
    if (found == m_handlers.end())
        return;
    // A copy: a handler may add handlers or destroy the client.
    const std::vector<SocketEventHandler> handlers = found->second;
    const std::weak_ptr<bool> alive = m_alive;
    SocketAck ack;
    if (ackId) {
        // The sender checks alive before touching this, so an ack kept past the client's
        // destruction does nothing, and it compares this generation so a reply cannot reach a
        // later connection.
        const quint64 generation = m_generation;
        ack = SocketAck([this, alive, generation, id = *ackId](const QJsonArray& reply) {
            // Only into the connection that asked.
            if (alive.expired() || generation != m_generation || m_status != SocketIOStatus::connected)
                return;
            Packet packet;
            packet.type = PacketType::ack;
            packet.id = id;
            packet.data = reply;
            sendPacket(packet);
        });
    }
    for (const SocketEventHandler& handler : handlers) {
        // Every handler gets the same ack; its shared state lets only the first send() reach the
        // server.
        handler(items, ack);
        // Stops at once if the handler destroyed the client.
        if (alive.expired())
            return;
    }
}

void SocketIOClient::log(const QString& line) const
{
    // Lines are written only when the log option is on and a logger is set.
    if (m_options.log && m_options.logger)
        m_options.logger(line);
}

}  // namespace socketio
