/*
 * Converts between Socket.IO packet text and Packet values. parsePacket() reads, in order, the
 * type digit, an attachment count ending in a dash for the binary types, a namespace starting with
 * a slash and ending at a comma, ack id digits, and the rest as one JSON value; any malformed part
 * yields an error text instead of a packet. encodePacket() writes the same fields in the same
 * order, leaving out the namespace "/", with compact JSON.
 */
#include "socketio/SocketIOPacket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace socketio {

namespace {

// An ack id longer than this could overflow; no server counts that high.
constexpr int MAX_ID_DIGITS = 15;
// Six digits, at most 999999, keep toInt() within int.
constexpr int MAX_ATTACHMENT_DIGITS = 6;

PacketParseResult failure(QString error)
{
    return {std::nullopt, std::move(error)};
}

// QJsonDocument takes only an object or an array at the top; wrapping in an array
// reads any JSON value (a text, a number) and still refuses trailing garbage.
std::optional<QJsonValue> parseJsonValue(const QString& text)
{
    QJsonParseError error{};
    // Example: the text "hi" in quotes becomes ["hi"] and yields the string hi; 1,2 becomes [1,2],
    // whose two elements are refused.
    const QJsonDocument document = QJsonDocument::fromJson((u'[' + text + u']').toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

QString toCompactJson(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Scalars are written inside a one-element array and the brackets cut off: [42] gives 42.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

}  // namespace

PacketParseResult parsePacket(const QString& text)
{
    if (text.isEmpty())
        return failure(QStringLiteral("empty packet"));
    const QChar typeChar = text.at(0);
    // Digits 0 to 6 are exactly the PacketType values, so the cast below maps them directly.
    if (typeChar < u'0' || typeChar > u'6')
        return failure(QStringLiteral("unknown packet type"));

    Packet packet;
    packet.type = static_cast<PacketType>(typeChar.unicode() - u'0');
    qsizetype pos = 1;

    if (packet.type == PacketType::binaryEvent || packet.type == PacketType::binaryAck) {
        // Example: "51-[...]" gives count "1" and one attachment; a missing dash or "5-" leaves an
        // empty count, which toInt() rejects.
        const qsizetype dash = text.indexOf(u'-', pos);
        const QString count = dash < 0 ? QString() : text.mid(pos, dash - pos);
        bool ok = false;
        const int attachments = count.size() <= MAX_ATTACHMENT_DIGITS ? count.toInt(&ok) : 0;
        if (!ok || attachments < 0)
            return failure(QStringLiteral("bad attachment count"));
        packet.attachments = attachments;
        pos = dash + 1;
    }

    // Without a comma, the rest is the namespace and the packet has no id or data, as in
    // "0/admin".
    if (pos < text.size() && text.at(pos) == u'/') {
        const qsizetype comma = text.indexOf(u',', pos);
        if (comma < 0) {
            packet.nsp = text.mid(pos);
            return {packet, {}};
        }
        packet.nsp = text.mid(pos, comma - pos);
        pos = comma + 1;
    }

    const qsizetype idStart = pos;
    // Only ASCII digits 0 to 9 count as the ack id.
    while (pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 0x80)
        ++pos;
    if (pos > idStart) {
        if (pos - idStart > MAX_ID_DIGITS)
            return failure(QStringLiteral("ack id too long"));
        packet.id = text.mid(idStart, pos - idStart).toLongLong();
    }

    // Example: 23["a"] gives an event with id 3 and data ["a"], since digits right after the
    // header are always read as the id.
    if (pos < text.size()) {
        const std::optional<QJsonValue> data = parseJsonValue(text.mid(pos));
        if (!data)
            return failure(QStringLiteral("payload is no JSON"));
        packet.data = *data;
    }
    return {packet, {}};
}

QString encodePacket(const Packet& packet)
{
    QString text = QString::number(static_cast<int>(packet.type));
    if (packet.type == PacketType::binaryEvent || packet.type == PacketType::binaryAck)
        text += QString::number(packet.attachments) + u'-';
    // Both an empty namespace and "/" are left out, so a default connect packet encodes as "0".
    if (!packet.nsp.isEmpty() && packet.nsp != QStringLiteral("/"))
        text += packet.nsp + u',';
    // The id comes right before the data: an ack with id 7 and data [] encodes as "37[]".
    if (packet.id)
        text += QString::number(*packet.id);
    if (!packet.data.isUndefined())
        text += toCompactJson(packet.data);
    return text;
}

}  // namespace socketio
