#include "socketio/EngineIOConnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

namespace socketio {

namespace {

// Engine.IO packet types, the first character of every text frame.
constexpr char16_t PACKET_OPEN = u'0';
constexpr char16_t PACKET_CLOSE = u'1';
constexpr char16_t PACKET_PING = u'2';
constexpr char16_t PACKET_PONG = u'3';
constexpr char16_t PACKET_MESSAGE = u'4';
constexpr char16_t PACKET_UPGRADE = u'5';
constexpr char16_t PACKET_NOOP = u'6';

// After a deliberate close, how long the socket may take to say goodbye.
constexpr int CLOSE_GRACE_MS = 2000;

}  // namespace

EngineIOConnection::HandshakeParseResult EngineIOConnection::parseHandshake(const QString& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {std::nullopt, QStringLiteral("open packet is no JSON object")};
    const QJsonObject object = document.object();
    Handshake handshake;
    handshake.sid = object.value(QStringLiteral("sid")).toString();
    const QJsonValue interval = object.value(QStringLiteral("pingInterval"));
    const QJsonValue timeout = object.value(QStringLiteral("pingTimeout"));
    if (handshake.sid.isEmpty() || !interval.isDouble() || !timeout.isDouble())
        return {std::nullopt, QStringLiteral("open packet lacks sid, pingInterval or pingTimeout")};
    // The watchdog waits interval + time-out in an int of milliseconds.
    constexpr double LIMIT = std::numeric_limits<int>::max() / 2;
    if (!(interval.toDouble() > 0 && interval.toDouble() <= LIMIT && timeout.toDouble() > 0 &&
          timeout.toDouble() <= LIMIT))
        return {std::nullopt, QStringLiteral("open packet has an out-of-range ping interval or time-out")};
    handshake.pingInterval = static_cast<qint64>(interval.toDouble());
    handshake.pingTimeout = static_cast<qint64>(timeout.toDouble());
    return {handshake, {}};
}

EngineIOConnection::EngineIOConnection(QObject* parent) : QObject(parent)
{
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { finish(QStringLiteral("ping timeout")); });
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &EngineIOConnection::onText);
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, &EngineIOConnection::onBinary);
    connect(&m_socket, &QWebSocket::disconnected, this, [this] { finish(QStringLiteral("transport close")); });
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this](QAbstractSocket::SocketError) {
        finish(QStringLiteral("transport error: %1").arg(m_socket.errorString()));
    });
    connect(&m_socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        // Not ignored: the handshake fails and error() follows.
        for (const QSslError& e : errors)
            emit logLine(QStringLiteral("TLS error: %1").arg(e.errorString()));
    });
}

EngineIOConnection::~EngineIOConnection() = default;

void EngineIOConnection::open(const QUrl& url)
{
    emit logLine(QStringLiteral("opening %1").arg(url.toString()));
    m_socket.open(url);
}

bool EngineIOConnection::sendMessage(const QString& message)
{
    if (!isOpen())
        return false;
    m_socket.sendTextMessage(PACKET_MESSAGE + message);
    return true;
}

void EngineIOConnection::closeAndDelete()
{
    m_finished = true;
    m_watchdog.stop();
    disconnect(&m_socket, nullptr, this, nullptr);
    disconnect();  // our own signals: the owner hears nothing more
    if (m_socket.state() == QAbstractSocket::UnconnectedState) {
        deleteLater();
        return;
    }
    // Deleting a socket with unsent data would drop it, so wait for the close to finish.
    connect(&m_socket, &QWebSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(CLOSE_GRACE_MS, this, &QObject::deleteLater);
    m_socket.flush();
    m_socket.close();
}

void EngineIOConnection::restartWatchdog()
{
    if (m_open && !m_finished)
        m_watchdog.start();
}

void EngineIOConnection::onText(const QString& frame)
{
    if (m_finished)
        return;
    restartWatchdog();
    if (frame.isEmpty()) {
        emit logLine(QStringLiteral("empty frame dropped"));
        return;
    }
    const char16_t type = frame.at(0).unicode();
    const QString rest = frame.mid(1);
    if (!m_open) {
        if (type == PACKET_OPEN)
            onOpenPacket(rest);
        else
            finish(QStringLiteral("protocol error: packet before the open packet"));
        return;
    }
    switch (type) {
    case PACKET_PING:
        m_socket.sendTextMessage(PACKET_PONG + rest);
        return;
    case PACKET_MESSAGE:
        emit messageReceived(rest);
        return;
    case PACKET_CLOSE:
        finish(QStringLiteral("transport close"));
        return;
    case PACKET_PONG:
    case PACKET_NOOP:
        return;
    case PACKET_OPEN:
    case PACKET_UPGRADE:
    default:
        emit logLine(QStringLiteral("unexpected frame dropped: %1").arg(frame.left(64)));
        return;
    }
}

void EngineIOConnection::onBinary(const QByteArray& frame)
{
    if (m_finished)
        return;
    restartWatchdog();
    emit logLine(QStringLiteral("binary frame of %1 bytes dropped").arg(frame.size()));
}

void EngineIOConnection::onOpenPacket(const QString& json)
{
    const HandshakeParseResult result = parseHandshake(json);
    if (!result.handshake) {
        finish(QStringLiteral("protocol error: %1").arg(result.error));
        return;
    }
    m_open = true;
    // A server silent for longer than one ping interval plus its time-out is gone.
    m_watchdog.setInterval(static_cast<int>(result.handshake->pingInterval + result.handshake->pingTimeout));
    m_watchdog.start();
    emit logLine(QStringLiteral("open sid=%1 pingInterval=%2 pingTimeout=%3")
                     .arg(result.handshake->sid)
                     .arg(result.handshake->pingInterval)
                     .arg(result.handshake->pingTimeout));
    emit opened();
}

void EngineIOConnection::finish(const QString& reason)
{
    if (m_finished)
        return;
    m_finished = true;
    m_watchdog.stop();
    disconnect(&m_socket, nullptr, this, nullptr);
    m_socket.abort();
    emit closed(reason);
}

}  // namespace socketio
