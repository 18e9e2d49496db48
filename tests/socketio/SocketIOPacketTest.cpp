#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "socketio/EngineIOConnection.h"
#include "socketio/SocketIOClient.h"
#include "socketio/SocketIOPacket.h"

using namespace socketio;

namespace {

QJsonValue json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

}  // namespace

TEST(SocketIOPacket, ParsesWhatServersSend)
{
    struct Case {
        const char* name;
        const char* text;
        PacketType type;
        const char* nsp;
        std::optional<qint64> id;
        const char* data;  // nullptr: no data
        int attachments = 0;
    };
    const Case cases[] = {
        {"connect", "0", PacketType::connect, "/", {}, nullptr},
        {"connect accepted", "0{\"sid\":\"abc\"}", PacketType::connect, "/", {}, "{\"sid\":\"abc\"}"},
        {"disconnect", "1", PacketType::disconnect, "/", {}, nullptr},
        {"event", "2[\"message\",{\"json\":\"{}\"}]", PacketType::event, "/", {}, "[\"message\",{\"json\":\"{}\"}]"},
        {"event with ack id", "212[\"q\",42]", PacketType::event, "/", 12, "[\"q\",42]"},
        {"ack", "35[\"yes\"]", PacketType::ack, "/", 5, "[\"yes\"]"},
        {"refusal", "4{\"message\":\"not allowed\"}", PacketType::connectError, "/", {}, "{\"message\":\"not allowed\"}"},
        {"refusal as text", "4\"no\"", PacketType::connectError, "/", {}, "\"no\""},
        {"namespace", "2/admin,[\"x\"]", PacketType::event, "/admin", {}, "[\"x\"]"},
        {"namespace and id", "2/admin,7[\"x\"]", PacketType::event, "/admin", 7, "[\"x\"]"},
        {"namespace alone", "0/admin", PacketType::connect, "/admin", {}, nullptr},
        {"binary event", "51-[\"b\",{\"_placeholder\":true,\"num\":0}]", PacketType::binaryEvent, "/", {},
         "[\"b\",{\"_placeholder\":true,\"num\":0}]", 1},
        {"unicode", "2[\"é\",\"✓\"]", PacketType::event, "/", {}, "[\"é\",\"✓\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PacketParseResult result = parsePacket(QString::fromUtf8(c.text));
        ASSERT_TRUE(result.packet) << result.error.toStdString();
        EXPECT_EQ(result.packet->type, c.type);
        EXPECT_EQ(result.packet->nsp, QString::fromUtf8(c.nsp));
        EXPECT_EQ(result.packet->id, c.id);
        EXPECT_EQ(result.packet->attachments, c.attachments);
        if (c.data)
            EXPECT_EQ(result.packet->data, json(c.data));
        else
            EXPECT_TRUE(result.packet->data.isUndefined());
    }
}

TEST(SocketIOPacket, RefusesMalformedTextWithAReason)
{
    const char* cases[] = {
        "",  "7",    "x",         "2[",     "2[1,2",   "2[]]",  "2[1],[2]", "2{\"a\":}",
        "2 garbage", "5[\"x\"]",  "5x-[]",  "2123456789012345678[\"x\"]", "2,[\"x\"]",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const PacketParseResult result = parsePacket(QString::fromUtf8(text));
        EXPECT_FALSE(result.packet);
        EXPECT_FALSE(result.error.isEmpty());
    }
}

TEST(SocketIOPacket, EncodesWhatItParses)
{
    const char* cases[] = {
        "0", "1", "2[\"enter\",{\"room\":\"a,b\"}]", "2[\"x\",\"é ✓\",1.5,null,true]", "37[\"ok\"]",
        "2/admin,3[\"x\"]", "4{\"message\":\"no\"}", "4\"no\"", "51-[\"b\",{\"_placeholder\":true,\"num\":0}]",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const PacketParseResult result = parsePacket(QString::fromUtf8(text));
        ASSERT_TRUE(result.packet);
        EXPECT_EQ(encodePacket(*result.packet), QString::fromUtf8(text));
    }
}

TEST(EngineIOHandshake, ReadsTheOpenPacket)
{
    const auto ok = EngineIOConnection::parseHandshake(
        "{\"sid\":\"s1\",\"upgrades\":[],\"pingInterval\":1000,\"pingTimeout\":500,\"maxPayload\":1000000}");
    ASSERT_TRUE(ok.handshake);
    EXPECT_EQ(ok.handshake->sid, "s1");
    EXPECT_EQ(ok.handshake->pingInterval, 1000);
    EXPECT_EQ(ok.handshake->pingTimeout, 500);

    const char* bad[] = {
        "", "{", "[]", "{\"pingInterval\":1000,\"pingTimeout\":500}",
        "{\"sid\":\"s\",\"pingInterval\":\"1000\",\"pingTimeout\":500}",
        "{\"sid\":\"s\",\"pingInterval\":0,\"pingTimeout\":500}",
        "{\"sid\":\"s\",\"pingInterval\":1000,\"pingTimeout\":-1}",
        "{\"sid\":\"s\",\"pingInterval\":1e300,\"pingTimeout\":500}",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        const auto result = EngineIOConnection::parseHandshake(text);
        EXPECT_FALSE(result.handshake);
        EXPECT_FALSE(result.error.isEmpty());
    }
}

TEST(SocketIOClientUrl, MapsServerUrlsToTheEngineEndpoint)
{
    const struct {
        const char* in;
        const char* out;  // nullptr: refused
    } cases[] = {
        {"http://127.0.0.1:3000", "ws://127.0.0.1:3000/socket.io/?EIO=4&transport=websocket"},
        {"https://notify.example.com", "wss://notify.example.com/socket.io/?EIO=4&transport=websocket"},
        {"HTTPS://notify.example.com:8443/", "wss://notify.example.com:8443/socket.io/?EIO=4&transport=websocket"},
        {"ws://h/some/path#frag", "ws://h/socket.io/?EIO=4&transport=websocket"},
        {"wss://h/?token=a%26b&EIO=3", "wss://h/socket.io/?token=a%26b&EIO=4&transport=websocket"},
        {"ftp://h/", nullptr},
        {"http:///nohost", nullptr},
        {"", nullptr},
        {"notaurl", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const std::optional<QUrl> url = SocketIOClient::engineUrl(QUrl(QString::fromUtf8(c.in)));
        if (!c.out) {
            EXPECT_FALSE(url);
            continue;
        }
        ASSERT_TRUE(url);
        EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), c.out);
    }
}
