// One Engine.IO 4 session over one WebSocket: reads the open packet, answers the
// server's pings, watches for a silent server and carries message packets. It knows
// nothing of Socket.IO; SocketIOClient makes a new one for every connection attempt.
//
// Owner: SocketIOClient. Thread: the thread it lives on (the main thread); every
// signal is emitted there.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <optional>

namespace socketio {

class EngineIOConnection : public QObject {
    Q_OBJECT
public:
    // What the open packet tells the client.
    struct Handshake {
        QString sid;
        qint64 pingInterval = 0;  // milliseconds
        qint64 pingTimeout = 0;   // milliseconds
    };
    struct HandshakeParseResult {
        std::optional<Handshake> handshake;
        QString error;
    };
    // Reads the JSON of an open packet (the text after the "0").
    static HandshakeParseResult parseHandshake(const QString& json);

    explicit EngineIOConnection(QObject* parent = nullptr);
    ~EngineIOConnection() override;

    // Opens the WebSocket to `url` (ws:// or wss://, engine path and query included).
    void open(const QUrl& url);
    // Sends one message packet; false when the session is not open.
    bool sendMessage(const QString& message);
    // Ends the session on purpose: no signal follows. What was sent before is flushed,
    // and the object deletes itself once the socket has closed.
    void closeAndDelete();

    bool isOpen() const { return m_open && !m_finished; }

signals:
    void opened();
    void messageReceived(const QString& message);
    // The session ended without closeAndDelete(): lost, refused or broken. Emitted once.
    void closed(const QString& reason);
    void logLine(const QString& line);

private:
    void onText(const QString& frame);
    void onBinary(const QByteArray& frame);
    void onOpenPacket(const QString& json);
    void finish(const QString& reason);
    void restartWatchdog();

    QWebSocket m_socket;
    QTimer m_watchdog;
    bool m_open = false;
    bool m_finished = false;
};

}  // namespace socketio
