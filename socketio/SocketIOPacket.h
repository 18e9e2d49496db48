// Socket.IO 5 packets as they travel inside Engine.IO message packets:
//   <type>[<attachments>-][<namespace>,][<ack id>][<JSON data>]
// Parsing is total: any text gives a packet or an error text, never a crash.
#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

namespace socketio {

enum class PacketType {
    connect = 0,
    disconnect = 1,
    event = 2,
    ack = 3,
    connectError = 4,
    binaryEvent = 5,
    binaryAck = 6,
};

struct Packet {
    PacketType type = PacketType::event;
    QString nsp = QStringLiteral("/");
    // Binary attachments announced by a binary packet; they follow as binary frames.
    int attachments = 0;
    std::optional<qint64> id;
    // Undefined when the packet carries no data.
    QJsonValue data = QJsonValue(QJsonValue::Undefined);

    bool operator==(const Packet&) const = default;
};

struct PacketParseResult {
    std::optional<Packet> packet;
    QString error;  // why the text is no packet; empty when `packet` holds one
};

PacketParseResult parsePacket(const QString& text);
QString encodePacket(const Packet& packet);

}  // namespace socketio
