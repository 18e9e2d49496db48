// The notification receiver against the fake service's Socket.IO server.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/LogCapture.h"
#include "vellumcrate/VellumcrateNotificationReceiver.h"
#include "VellumcrateTestSupport.h"

using nlohmann::json;
using testsupport::pumpFor;
using namespace std::chrono_literals;

namespace {

// Log tag of the receiver for account "acct"; receiverLines strips it from the lines it keeps.
constexpr const char* PREFIX = "vellumcrate-notification:acct";

class RecordingDelegate : public VellumcrateNotificationReceiverDelegate {
public:
    // The onReceive hook lets a test act from inside delivery, such as destroying the receiver.
    void notificationReceiver(VellumcrateNotificationReceiver& receiver,
                              const std::shared_ptr<const VellumcrateNotify>& notify) override
    {
        received.push_back(notify);
        if (onReceive)
            onReceive(receiver);
    }

    VellumcrateNotifies received;
    std::function<void(VellumcrateNotificationReceiver&)> onReceive;
};

json event(const std::string& act, const std::optional<std::string>& id, const std::string& en)
{
    json e{{"act", act}, {"room", "r1"}, {"timestamp", 1}, {"message", {{"en", en}, {"jp", "j"}}}};
    // "message" acts carry no prefix and key, which leaves the key field empty in the received log
    // line.
    if (act != "message") {
        e["prefix"] = "docs";
        e["key"] = "a.txt";
    }
    if (id)
        e["id"] = *id;
    return e;
}

// The items of a "message" whose "json" text holds the events.
json messageItems(const std::vector<json>& events)
{
    // The notify list is dumped to a string inside the item's "json" field, so the receiver has to
    // parse a second JSON layer.
    return json::array({{{"json", json{{"notify", json(events)}}.dump()}}});
}

class VellumcrateNotificationReceiverTest : public vctest::FakeServiceTest {
protected:
    std::unique_ptr<VellumcrateNotificationReceiver> makeReceiver(const std::vector<std::string>& rooms)
    {
        // Connects to the fake's base URL with the given rooms and the shared recording delegate.
        return std::make_unique<VellumcrateNotificationReceiver>(
            "acct", QUrl(QString::fromStdString(fake().baseUrl())), rooms, delegate);
    }

    // Pumps the event loop between checks, which may make control calls.
    static bool waitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 15s)
    {
        // The predicate is checked before the deadline, so a condition already true returns at
        // once, and a timeout returns false instead of failing here.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!predicate()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            pumpFor(20ms);
        }
        return true;
    }

    bool waitForEnters(size_t count)
    {
        return waitFor([&] {
            const auto state = fake().notificationState();
            // Exactly one socket must be open, so an old connection still counted does not satisfy
            // the wait.
            return state.sockets == 1 && state.enters.size() >= count;
        });
    }

    // Waits until the log holds the line.
    bool waitForLine(testsupport::LogCapture& log, const std::string& line)
    {
        return waitFor([&] { return log.peek().find(line) != std::string::npos; });
    }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// The texts of the receiver's lines, prefix and all, with their level letters.
std::vector<std::string> receiverLines(testsupport::LogCapture& log)
{
    // Each kept line becomes its level letter, a space, and the rest after the prefix, which
    // starts with its own space, hence "i  connect".
    std::vector<std::string> lines;
    for (const auto& line : log.lines()) {
        if (line.text.rfind(PREFIX, 0) == 0)
            lines.push_back(std::string(1, line.level) + " " + line.text.substr(std::string(PREFIX).size()));
    }
    return lines;
}

}  // namespace

TEST_F(VellumcrateNotificationReceiverTest, EntersItsRoomsOncePerConnectAndAgainAfterALostConnection)
{
    testsupport::LogCapture log;
    auto receiver = makeReceiver({"r1", "r2"});
    ASSERT_TRUE(waitForEnters(1));
    pumpFor(100ms);
    // All rooms go in one enter event as a comma-joined list.
    EXPECT_EQ(fake().notificationState().enters, std::vector<json>{json({{"room", "r1,r2"}})});
    // It joined both rooms.
    ASSERT_TRUE(fake().emitEvent("message", messageItems({event("put", "n1", "one")}), "r2"));
    ASSERT_TRUE(waitFor([&] { return delegate->received.size() == 1; }));

    // dropTransports returns the number of connections cut; reconnecting must send the same enter
    // again.
    ASSERT_EQ(fake().dropTransports(), 1);
    ASSERT_TRUE(waitForEnters(2));
    EXPECT_EQ(fake().notificationState().enters[1], json({{"room", "r1,r2"}}));
    receiver.reset();

    const auto lines = receiverLines(log);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "i  connect");
    EXPECT_EQ(lines[1], "d  connect(" + fake().baseUrl() + ")");
    EXPECT_EQ(lines[2], "d  on-connect([\"/\"])");
    EXPECT_EQ(lines[3], "i  enter(r1,r2)");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "i  on-disconnect([\"transport close\"])"), lines.end());

    ASSERT_TRUE(fake().reset());
    // With no rooms the enter still goes out, with an empty "room" text.
    receiver = makeReceiver({});
    ASSERT_TRUE(waitForEnters(1));
    EXPECT_EQ(fake().notificationState().enters, std::vector<json>{json({{"room", ""}})});
}

TEST_F(VellumcrateNotificationReceiverTest, MessagesReachTheDelegateInOrder)
{
    testsupport::LogCapture log;
    auto receiver = makeReceiver({"r1"});
    ASSERT_TRUE(waitForEnters(1));

    // Two events; then an empty list; then no JSON; then unusable items; then one more.
    ASSERT_TRUE(fake().emitEvent("message", messageItems({event("put", "n1", "first"), event("message", std::nullopt, "second")})));
    ASSERT_TRUE(fake().emitEvent("message", messageItems({})));
    ASSERT_TRUE(fake().emitEvent("message", json::array({{{"json", "not json"}}})));
    ASSERT_TRUE(fake().emitEvent("message", json::array()));
    ASSERT_TRUE(fake().emitEvent("message", json::array({"text", {{"json", "{}"}}})));
    ASSERT_TRUE(fake().emitEvent("message", json::array({{{"json", 5}}})));
    ASSERT_TRUE(fake().emitEvent("message", messageItems({event("delete", std::nullopt, "third")})));
    ASSERT_TRUE(waitFor([&] { return delegate->received.size() == 3; }));
    pumpFor(100ms);
    receiver.reset();

    ASSERT_EQ(delegate->received.size(), 3u);
    EXPECT_EQ(delegate->received[0]->message.en, "first");
    EXPECT_EQ(delegate->received[1]->message.en, "second");
    EXPECT_EQ(delegate->received[2]->message.en, "third");

    auto lines = receiverLines(log);
    // Lines up to and including the enter line are dropped, so the comparison starts at the first
    // message.
    const auto start = std::find(lines.begin(), lines.end(), "i  enter(r1)");
    ASSERT_NE(start, lines.end());
    lines.erase(lines.begin(), start + 1);
    // The inner text is taken from the built item, so the expected debug line holds exactly what
    // was sent.
    const std::string firstJson = messageItems({event("put", "n1", "first"), event("message", std::nullopt, "second")})[0]["json"];
    // Received lines hold id (or no-id), act, key and English text; only the non-JSON text adds an
    // error line, and the other unusable items get just their debug line.
    const std::vector<std::string> expected{
        "d  on-message([" + json{{"json", firstJson}}.dump() + "])",
        "i  received n1 put a.txt first",
        "i  received no-id message  second",
        "d  on-message([" + json{{"json", R"({"notify":[]})"}}.dump() + "])",
        "d  on-message([{\"json\":\"not json\"}])",
        "e  on-message(invalid-response)",
        "d  on-message(invalid-response) not json",
        "d  on-message([])",
        "d  on-message([\"text\", {\"json\":\"{}\"}])",
        "d  on-message([{\"json\":5}])",
        "d  on-message([" + messageItems({event("delete", std::nullopt, "third")})[0].dump() + "])",
        "i  received no-id delete a.txt third",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
}

TEST_F(VellumcrateNotificationReceiverTest, OtherEventsWriteOneLineEach)
{
    testsupport::LogCapture log;
    auto receiver = makeReceiver({"r1"});
    ASSERT_TRUE(waitForEnters(1));
    // login is logged at info level without its arguments, drop at error level with them.
    ASSERT_TRUE(fake().emitEvent("login", json::array({"ignored"})));
    ASSERT_TRUE(waitForLine(log, std::string(PREFIX) + " on-login\n"));
    ASSERT_TRUE(fake().emitEvent("drop", json::array({"bye", 2})));
    ASSERT_TRUE(waitForLine(log, std::string(PREFIX) + " on-drop([\"bye\", 2])\n"));
    // A disconnect from the client side is logged with its reason.
    receiver->socketIO().disconnect();
    ASSERT_TRUE(waitForLine(log, std::string(PREFIX) + " on-disconnect([\"io client disconnect\"])\n"));
    receiver.reset();

    // A server that is not there: the client's error.
    receiver = std::make_unique<VellumcrateNotificationReceiver>("acct", QUrl("http://127.0.0.1:1"),
                                                                 std::vector<std::string>{}, delegate);
    ASSERT_TRUE(waitForLine(log, std::string(PREFIX) + " on-error(["));
    receiver.reset();

    const auto lines = receiverLines(log);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "i  on-login"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "e  on-drop([\"bye\", 2])"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "i  on-disconnect([\"io client disconnect\"])"), lines.end());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("e  on-error([", 0) == 0; }));
    // None of these events reaches the delegate.
    EXPECT_TRUE(delegate->received.empty());
}

TEST_F(VellumcrateNotificationReceiverTest, GoingAwayWhileEventsArriveIsSafe)
{
    auto receiver = makeReceiver({"r1"});
    ASSERT_TRUE(waitForEnters(1));
    const json two = messageItems({event("put", "n1", "a"), event("put", "n2", "b")});

    // A delegate that drops the receiver at the first event: the second is not delivered.
    delegate->onReceive = [&](VellumcrateNotificationReceiver&) { receiver.reset(); };
    ASSERT_TRUE(fake().emitEvent("message", two));
    ASSERT_TRUE(waitFor([&] { return receiver == nullptr; }));
    pumpFor(200ms);
    EXPECT_EQ(delegate->received.size(), 1u);

    // The delegate goes, then the receiver, while messages keep coming.
    delegate->onReceive = nullptr;
    receiver = makeReceiver({"r1"});
    // Waits until only the new socket remains before counting enters; the fake was not reset, so
    // the enter count is now two.
    ASSERT_TRUE(waitFor([&] { return fake().notificationState().sockets == 1; }));
    ASSERT_TRUE(waitForEnters(2));
    std::weak_ptr<RecordingDelegate> weakDelegate = delegate;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(fake().emitEvent("message", two));
    delegate.reset();
    // Expired right after reset: nothing else holds a strong reference to the delegate while
    // messages are still pending.
    EXPECT_TRUE(weakDelegate.expired());
    pumpFor(100ms);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(fake().emitEvent("message", two));
    // Messages sent after the delegate is gone still arrive before the receiver is destroyed; the
    // test only needs this to finish without a crash.
    receiver.reset();
    pumpFor(300ms);
}
