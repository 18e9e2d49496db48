/*
 * Tests for SocketIOClient against a Node peer that PeerProcess starts, either a Socket.IO server
 * or a raw WebSocket server that sends chosen frames. The peer prints one JSON object per line,
 * and peerLines and its helpers parse the whole output again on each call, so a check inside
 * pumpUntil always sees the latest lines. Recorder hooks handlers onto the client and keeps every
 * event in arrival order, so tests can check sequences as well as counts. Each test pumps the
 * event loop with pumpUntil or pumpFor until the client and the peer reach the expected state.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "socketio/SocketIOClient.h"
#include "support/PeerProcess.h"
#include "support/TestSupport.h"

using namespace socketio;
using namespace std::chrono_literals;
using testsupport::PeerProcess;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace {

// Everything the handlers of a client saw, in order.
class Recorder {
public:
    // One handler call: the event name and the items it carried.
    struct Seen {
        QString event;
        QJsonArray items;
    };

    // Each handler captures `this`, so the Recorder must stay at one address while the client can
    // deliver events; the fixture keeps it in a unique_ptr.
    Recorder(SocketIOClient& client, const QStringList& events)
    {
        for (const QString& event : events)
            client.on(event, [this, event](const QJsonArray& items, const SocketAck&) { m_seen.push_back({event, items}); });
    }

    int count(const QString& event) const
    {
        return static_cast<int>(std::count_if(m_seen.begin(), m_seen.end(), [&](const Seen& s) { return s.event == event; }));
    }
    // In arrival order, so front() is the first delivery and back() the latest.
    std::vector<QJsonArray> itemsOf(const QString& event) const
    {
        std::vector<QJsonArray> result;
        for (const Seen& s : m_seen)
            if (s.event == event)
                result.push_back(s.items);
        return result;
    }
    // The whole sequence over all recorded events, used to check orders such as "disconnect"
    // followed by "connect".
    QStringList events() const
    {
        QStringList result;
        for (const Seen& s : m_seen)
            result << s.event;
        return result;
    }

private:
    std::vector<Seen> m_seen;
};

// The events the client raises on its own; every recorder listens to them, so sequence checks also
// see connections, losses and errors.
const QStringList CLIENT_EVENTS{"connect", "disconnect", "error"};

// The JSON lines the peer printed after its port.
std::vector<QJsonObject> peerLines(const PeerProcess& peer)
{
    // A line that does not parse as a JSON object gives an empty object, which matches no key or
    // event.
    std::vector<QJsonObject> lines;
    for (const QByteArray& line : QByteArray::fromStdString(peer.output()).split('\n'))
        if (!line.isEmpty())
            lines.push_back(QJsonDocument::fromJson(line).object());
    return lines;
}

// Counts lines that have the key, whatever its value.
int peerCount(const PeerProcess& peer, const QString& key)
{
    int n = 0;
    for (const QJsonObject& line : peerLines(peer))
        n += line.contains(key) ? 1 : 0;
    return n;
}

// The items of every event the server received under `name`.
std::vector<QJsonArray> peerEvents(const PeerProcess& peer, const QString& name)
{
    std::vector<QJsonArray> result;
    for (const QJsonObject& line : peerLines(peer))
        if (line.value("event").toString() == name)
            result.push_back(line.value("items").toArray());
    return result;
}

// The frames the raw WebSocket peer received, in order.
QStringList rawReceived(const PeerProcess& peer)
{
    QStringList frames;
    for (const QJsonObject& line : peerLines(peer))
        if (line.contains("received"))
            frames << line.value("received").toString();
    return frames;
}

QUrl urlOf(const PeerProcess& peer)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(peer.port()));
}

// Short waits between reconnection attempts keep the tests quick; the default of 100 attempts lets
// the client keep retrying for the whole length of a test.
SocketIOClientOptions quickOptions(int attempts = 100)
{
    SocketIOClientOptions options;
    options.reconnectWait = 100;
    options.reconnectAttempts = attempts;
    return options;
}

class SocketIOClientTest : public ::testing::Test {
protected:
    // Starts the server and connects a client with recorders for its own events and `events`.
    void start(const std::vector<std::string>& serverArgs = {}, const QStringList& events = {},
               SocketIOClientOptions options = quickOptions())
    {
        ASSERT_TRUE(server.startNode("socketio-server.js", serverArgs));
        client = std::make_unique<SocketIOClient>(urlOf(server), std::move(options));
        // The Recorder is attached before connect(), so the first "connect" cannot be missed.
        recorder = std::make_unique<Recorder>(*client, CLIENT_EVENTS + events);
        client->connect();
    }
    void startConnected(const std::vector<std::string>& serverArgs = {}, const QStringList& events = {},
                        SocketIOClientOptions options = quickOptions())
    {
        start(serverArgs, events, std::move(options));
        // Both sides must see exactly one connect: the client's handler and the server's log line.
        // The recorded events are printed on failure.
        ASSERT_TRUE(pumpUntil([&] { return recorder->count("connect") == 1; })) << recorder->events().join(",").toStdString();
        ASSERT_TRUE(pumpUntil([&] { return peerCount(server, "connect") == 1; }));
    }

    PeerProcess server;
    std::unique_ptr<SocketIOClient> client;
    std::unique_ptr<Recorder> recorder;
};

}  // namespace

TEST_F(SocketIOClientTest, ConnectsAndSendsAnEventTheServerReadsExactly)
{
    // A client that has never connected reports notConnected, not disconnected.
    EXPECT_EQ(SocketIOClient(QUrl("http://127.0.0.1:1")).status(), SocketIOStatus::notConnected);
    startConnected();
    EXPECT_EQ(client->status(), SocketIOStatus::connected);
    // The connect event carries a single item, "/".
    EXPECT_EQ(recorder->itemsOf("connect").front(), (QJsonArray{"/"}));

    // A comma-laden string, non-ASCII characters, a fraction and a null inside an array, so an
    // exact comparison on the server checks that encoding loses nothing.
    const QJsonObject enter{{"room", "room-a,room-b,é ✓"}, {"n", 1.5}, {"list", QJsonArray{1, "x", QJsonValue()}}};
    ASSERT_TRUE(client->emitEvent("enter", {enter}));
    ASSERT_TRUE(pumpUntil([&] { return peerEvents(server, "enter").size() == 1; }));
    EXPECT_EQ(peerEvents(server, "enter").front(), QJsonArray{enter});
    EXPECT_EQ(recorder->count("error"), 0);
}

TEST_F(SocketIOClientTest, DeliversServerEventsWithTheirItemsInOrder)
{
    startConnected({}, {"single", "pair"});
    // Each control word asks the server to emit one event; every event name is used once, so the
    // count reaches exactly 1.
    const struct {
        const char* control;
        const char* event;
        QJsonArray items;
    } cases[] = {
        {"one", "single", {QJsonObject{{"a", 1}, {"text", QString::fromUtf8("één ✓")}}}},
        {"two", "pair", {"first", QJsonObject{{"second", QJsonArray{2, 3}}, {"third", QJsonValue()}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(client->emitEvent("control", {c.control}));
        ASSERT_TRUE(pumpUntil([&] { return recorder->count(c.event) == 1; }));
        EXPECT_EQ(recorder->itemsOf(c.event).front(), c.items);
    }
}

TEST_F(SocketIOClientTest, AnswersAnAcknowledgementOnce)
{
    startConnected();
    // The handler answers twice; only the first answer may reach the server.
    client->on("question", [](const QJsonArray& items, const SocketAck& ack) {
        EXPECT_TRUE(ack.isRequested());
        ack.send({"answer", items.at(0)});
        ack.send({"second answer"});
    });
    ASSERT_TRUE(client->emitEvent("control", {"ask"}));
    ASSERT_TRUE(pumpUntil([&] { return peerCount(server, "answer") == 1; }));
    // Gives a second answer time to arrive before the count is checked again.
    pumpFor(200ms);
    EXPECT_EQ(peerCount(server, "answer"), 1);
    for (const QJsonObject& line : peerLines(server)) {
        if (line.contains("answer")) {
            // items.at(0) is the server's question item, which the expected array shows as 42.
            EXPECT_EQ(line.value("answer").toArray(), (QJsonArray{"answer", 42}));
        }
    }
}

TEST_F(SocketIOClientTest, PingsKeepTheConnectionAliveWithAOneSecondInterval)
{
    // With a 1000 ms interval and a 500 ms timeout, five seconds cover several ping rounds.
    startConnected({"--ping-interval", "1000", "--ping-timeout", "500"});
    // Without pongs the server would drop the client after 1.5 s.
    pumpFor(5s);
    EXPECT_EQ(client->status(), SocketIOStatus::connected);
    EXPECT_EQ(recorder->count("disconnect"), 0);
    EXPECT_EQ(peerCount(server, "disconnect"), 0);
    // One connect on the server proves no silent reconnection replaced the first connection.
    EXPECT_EQ(peerCount(server, "connect"), 1);
    ASSERT_TRUE(client->emitEvent("still-here"));
    EXPECT_TRUE(pumpUntil([&] { return peerEvents(server, "still-here").size() == 1; }));
}

TEST_F(SocketIOClientTest, ReconnectsAfterTheServerDropsTheClient)
{
    // Two ways of being dropped, each with the reason the client reports in its "disconnect".
    const struct {
        const char* control;
        const char* reason;
    } cases[] = {
        {"drop", "io server disconnect"},
        {"drop-transport", "transport close"},
    };
    startConnected();
    int connects = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(client->emitEvent("control", {c.control}));
        // `connects` carries over between cases: the first case waits for the second connect, the
        // second case for the third.
        ASSERT_TRUE(pumpUntil([&] { return recorder->count("connect") == connects + 1; }));
        ++connects;
        EXPECT_EQ(recorder->itemsOf("disconnect").back(), QJsonArray{c.reason});
        // The last two recorded events must be the loss and then the new connection.
        EXPECT_EQ(recorder->events().mid(recorder->events().size() - 2), (QStringList{"disconnect", "connect"}));
        EXPECT_EQ(client->status(), SocketIOStatus::connected);
        ASSERT_TRUE(pumpUntil([&] { return peerCount(server, "connect") == connects; }));
    }
    // The new connection carries events again.
    ASSERT_TRUE(client->emitEvent("after"));
    EXPECT_TRUE(pumpUntil([&] { return peerEvents(server, "after").size() == 1; }));
}

TEST_F(SocketIOClientTest, ARefusedNamespaceGivesErrorAndNoRetry)
{
    // start(), not startConnected(), because no connect ever comes.
    start({"--refuse"});
    ASSERT_TRUE(pumpUntil([&] { return recorder->count("error") == 1; }));
    EXPECT_EQ(recorder->itemsOf("error").front().at(0).toObject().value("message").toString(), "not allowed");
    EXPECT_EQ(client->status(), SocketIOStatus::disconnected);
    pumpFor(500ms);
    // Within 500 ms nothing follows the error: no connect, no disconnect and no retry.
    EXPECT_EQ(recorder->events(), QStringList{"error"});
    EXPECT_FALSE(client->emitEvent("enter"));
}

TEST_F(SocketIOClientTest, StopsReconnectingAfterTheConfiguredAttempts)
{
    // Only three reconnection attempts.
    startConnected({}, {}, quickOptions(3));
    server.stop();
    // The lost connection, three failed attempts, then the end of reconnection.
    ASSERT_TRUE(pumpUntil([&] { return client->status() == SocketIOStatus::disconnected; }));
    // The loss gives "disconnect", each of the three failed attempts gives "error", and a fourth
    // "error" ends reconnection.
    EXPECT_EQ(recorder->events(), (QStringList{"connect", "disconnect", "error", "error", "error", "error"}));
    EXPECT_EQ(recorder->itemsOf("error").back(), QJsonArray{"reconnect failed"});
    pumpFor(1s);
    // A second later nothing more has been recorded: reconnection has really stopped.
    EXPECT_EQ(recorder->events().size(), 6);
    EXPECT_EQ(client->status(), SocketIOStatus::disconnected);
}

TEST_F(SocketIOClientTest, DeliberateDisconnectDeliversDisconnectAndStaysDown)
{
    startConnected();
    client->disconnect();
    // Checked with no pumping, so "disconnect" is delivered inside disconnect() itself.
    EXPECT_EQ(recorder->events(), (QStringList{"connect", "disconnect"}));
    EXPECT_EQ(recorder->itemsOf("disconnect").front(), QJsonArray{"io client disconnect"});
    EXPECT_EQ(client->status(), SocketIOStatus::disconnected);
    ASSERT_TRUE(pumpUntil([&] { return peerCount(server, "disconnect") == 1; }));
    EXPECT_EQ(peerLines(server).back().value("disconnect").toString(), "client namespace disconnect");
    pumpFor(1s);
    EXPECT_EQ(recorder->events(), (QStringList{"connect", "disconnect"}));
    // Still one connect on the server: no reconnection followed the deliberate disconnect.
    EXPECT_EQ(peerCount(server, "connect"), 1);

    // A new connect() works after a deliberate disconnect.
    client->connect();
    ASSERT_TRUE(pumpUntil([&] { return recorder->count("connect") == 2; }));
}

TEST_F(SocketIOClientTest, HandlersMayDisconnectOrDestroyTheClient)
{
    // The server is started directly; the fixture's client is not used.
    ASSERT_TRUE(server.startNode("socketio-server.js"));
    // Disconnect from inside "connect": no reconnection follows.
    {
        // Scoped so this client is destroyed before the second part of the test.
        SocketIOClient c(urlOf(server), quickOptions());
        int connects = 0, disconnects = 0;
        c.on("connect", [&](const QJsonArray&, const SocketAck&) {
            ++connects;
            c.disconnect();
        });
        c.on("disconnect", [&](const QJsonArray&, const SocketAck&) { ++disconnects; });
        c.connect();
        ASSERT_TRUE(pumpUntil([&] { return disconnects == 1; }));
        pumpFor(500ms);
        EXPECT_EQ(connects, 1);
        EXPECT_EQ(c.status(), SocketIOStatus::disconnected);
    }
    // Destroy from inside a handler: the later handlers of that event do not run.
    auto c = std::make_unique<SocketIOClient>(urlOf(server), quickOptions());
    bool laterRan = false;
    // Resetting the unique_ptr destroys the client while it is dispatching "connect"; the handler
    // registered after it must not run.
    c->on("connect", [&](const QJsonArray&, const SocketAck&) { c.reset(); });
    c->on("connect", [&](const QJsonArray&, const SocketAck&) { laterRan = true; });
    c->connect();
    ASSERT_TRUE(pumpUntil([&] { return !c; }));
    pumpFor(200ms);
    EXPECT_FALSE(laterRan);
}

TEST_F(SocketIOClientTest, RefusesToEmitWhenNotConnectedOrUnderAReservedName)
{
    // Port 1 and no connect(), so the emit is refused before any connection exists.
    SocketIOClient c(QUrl("http://127.0.0.1:1"), quickOptions());
    EXPECT_FALSE(c.emitEvent("enter", {QJsonObject{{"room", "a"}}}));
    startConnected();
    // Reserved names are refused even while connected.
    for (const char* reserved : {"connect", "disconnect", "error"})
        EXPECT_FALSE(client->emitEvent(reserved));
    // The next event is the first the server gets: none of the refused ones went out.
    ASSERT_TRUE(client->emitEvent("after"));
    ASSERT_TRUE(pumpUntil([&] { return peerEvents(server, "after").size() == 1; }));
    // Every event the server logged must be "after", which shows none of the refused emits went
    // out.
    for (const QJsonObject& line : peerLines(server)) {
        if (line.contains("event")) {
            EXPECT_EQ(line.value("event").toString(), "after");
        }
    }
}

TEST(SocketIOClientPeers, GarbageFramesLeaveTheClientAlive)
{
    PeerProcess server;
    ASSERT_TRUE(server.startNode("raw-websocket-server.js", {"--mode", "garbage"}));
    SocketIOClient client(urlOf(server), quickOptions());
    Recorder recorder(client, CLIENT_EVENTS + QStringList{"alive", "elsewhere", "x", "bin"});
    client.connect();
    // The broken open packet fails the first attempt; the second connects, survives the
    // garbage, answers the ping, and gets the event sent after the pong.
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("alive") == 1; })) << recorder.events().join(",").toStdString();
    // The first attempt ends in "error", then the second connects and "alive" arrives.
    EXPECT_EQ(recorder.events(), (QStringList{"error", "connect", "alive"}));
    EXPECT_TRUE(recorder.itemsOf("error").front().at(0).toString().startsWith("protocol error"));
    EXPECT_EQ(recorder.itemsOf("alive").front(), (QJsonArray{QJsonObject{{"after", "garbage"}}}));
    EXPECT_EQ(client.status(), SocketIOStatus::connected);
    ASSERT_TRUE(client.emitEvent("thanks"));
    ASSERT_TRUE(pumpUntil([&] { return rawReceived(server).size() == 3; }));
    // Answered nothing but the ping: no acknowledgement for the garbage's ack ids, no
    // second namespace request. The second open packet in the garbage (ping interval
    // 1 ms) changed nothing either: the connection outlives it and no third one comes.
    pumpFor(500ms);
    // Socket.IO's namespace connect request, the pong to the garbage ping, and the emitted event,
    // with nothing in between.
    EXPECT_EQ(rawReceived(server), (QStringList{"40", "3garbage-ping", "42[\"thanks\"]"}));
    EXPECT_EQ(client.status(), SocketIOStatus::connected);
    EXPECT_EQ(recorder.events(), (QStringList{"error", "connect", "alive"}));
    // Two connections: the failed first attempt and the one that stayed.
    EXPECT_EQ(peerCount(server, "connection"), 2);
}

TEST(SocketIOClientPeers, ASilentServerCountsAsLostAndTheClientReconnects)
{
    PeerProcess server;
    ASSERT_TRUE(server.startNode("raw-websocket-server.js", {"--mode", "silent"}));
    SocketIOClient client(urlOf(server), quickOptions());
    Recorder recorder(client, CLIENT_EVENTS);
    client.connect();
    // The silent server lets the first connection time out, and the client connects again.
    ASSERT_TRUE(pumpUntil([&] { return recorder.count("connect") == 2; })) << recorder.events().join(",").toStdString();
    EXPECT_EQ(recorder.events(), (QStringList{"connect", "disconnect", "connect"}));
    EXPECT_EQ(recorder.itemsOf("disconnect").front(), QJsonArray{"ping timeout"});
}

TEST(SocketIOClientPeers, RefusesAServerWhoseCertificateIsNotTrusted)
{
    testsupport::TempHome dir;
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1 -keyout '" + (dir.path() / "key.pem").string() +
                                "' -out '" + (dir.path() / "cert.pem").string() + "' 2>/dev/null";
    // Needs the openssl command on the path.
    ASSERT_EQ(std::system(command.c_str()), 0);
    PeerProcess server;
    ASSERT_TRUE(server.startNode("socketio-server.js", {"--tls", dir.path().string()}));

    std::vector<QString> logLines;
    // No reconnection attempts, and the client's log lines are captured so the TLS failure can be
    // checked.
    SocketIOClientOptions options = quickOptions(0);
    options.log = true;
    options.logger = [&](const QString& line) { logLines.push_back(line); };
    SocketIOClient client(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.port())), options);
    Recorder recorder(client, CLIENT_EVENTS);
    client.connect();
    ASSERT_TRUE(pumpUntil([&] { return client.status() == SocketIOStatus::disconnected; }));
    EXPECT_EQ(recorder.events(), (QStringList{"error", "error"}));
    // The first error comes from the transport, not from Socket.IO.
    EXPECT_TRUE(recorder.itemsOf("error").front().at(0).toString().startsWith("transport error"));
    EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [](const QString& l) { return l.startsWith("TLS error"); }));
    // The server saw the handshake broken off, and no Socket.IO connection.
    ASSERT_TRUE(pumpUntil([&] { return peerCount(server, "tlsClientError") == 1; }));
    EXPECT_EQ(peerCount(server, "connect"), 0);
}
