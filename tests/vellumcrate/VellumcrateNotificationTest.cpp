// One page of a room's notifications against the fake, and the account's notification
// state file.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/LogCapture.h"
#include "vellumcrate/VellumcrateAccountState.h"
#include "vellumcrate/VellumcrateGetNotificationRequest.h"
#include "VellumcrateTestSupport.h"

using nlohmann::json;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using Notification = VellumcrateRequest::Notification;
using namespace std::chrono_literals;

namespace {

// Runs one page of a room's notifications through the fake service and checks both the request
// that goes out and the events that come back, then checks the per-account file that keeps the
// last notification ID for each name. getNotify builds a new request for account "acct" and room
// "room-1" and runs it to completion through vctest::run, so each call is one whole exchange. The
// account-state tests build the same path the state object uses, so they can seed, read and check
// the file beside it.
constexpr const char* TOKEN = "TOKEN-secret-1";
constexpr const char* GET_NOTIFY_PATTERN = "^/v1/notification/get_notify\\.json$";

// Builds one download event whose id, timestamp and key all follow id. For example, event(5) has
// id "5", timestamp 1700000005 and key "f5.txt" under prefix "docs".
json event(int id, const std::string& room = "room-1")
{
    return {{"act", "download"}, {"id", std::to_string(id)}, {"room", room}, {"timestamp", 1700000000 + id},
            {"message", {{"en", "Downloaded"}, {"jp", "ダウンロード"}}}, {"prefix", "docs"},
            {"key", "f" + std::to_string(id) + ".txt"}};
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class VellumcrateGetNotificationTest : public vctest::FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        // Registers one user with the fake before each test; a reset drops it, which is why
        // ScriptedAnswers registers a user again after each reset.
        ASSERT_TRUE(fake().setUsers({{{"id", "taro@example.com"}, {"pw", "pw"}, {"user", vctest::sampleUser("1")}}}));
    }

    std::shared_ptr<vctest::Outcome<Notification>> getNotify(const std::string& token, std::int64_t id,
                                                             std::int64_t limit, std::int64_t page)
    {
        // The lambda captures token by reference, so it has to run before getNotify returns; the
        // outcome record it fills is what getNotify hands back.
        return vctest::run<Notification>([&](auto completion) {
            std::make_shared<VellumcrateGetNotificationRequest>("acct")->execute(token, "room-1", id, limit, page,
                                                                               completion);
        });
    }
};

// Lists event IDs in answer order; an event without an id shows as "-", so it still counts in the
// comparison.
std::vector<std::string> ids(const VellumcrateNotifies& notifies)
{
    std::vector<std::string> result;
    for (const auto& notify : notifies)
        result.push_back(notify->id.value_or("-"));
    return result;
}

}  // namespace

TEST_F(VellumcrateGetNotificationTest, OnePageSendsTheFiveKeysAndReadsTheEventsNewestFirst)
{
    json events = json::array();
    for (int id = 1; id <= 5; ++id)
        events.push_back(event(id));
    ASSERT_TRUE(fake().addNotifies("room-1", events));

    testsupport::LogCapture log;
    // Asks for events after id 1, up to 1000 of them, page 1.
    auto outcome = getNotify(TOKEN, 1, 1000, 1);
    ASSERT_TRUE(outcome->result.has_value()) << outcome->error->description();
    EXPECT_EQ(outcome->result->last_id, 5);
    // Only events with an id above the given one come back, newest first, so five stored events
    // give four: id 1 is left out. last_id is the highest stored id, 5.
    EXPECT_EQ(ids(outcome->result->notifies), (std::vector<std::string>{"5", "4", "3", "2"}));

    // With two per page, the ordered list 5, 4, 3, 2 splits into [5, 4] and [3, 2], so page 2
    // holds 3 and 2.
    outcome = getNotify(TOKEN, 1, 2, 2);
    ASSERT_TRUE(outcome->result.has_value());
    EXPECT_EQ(ids(outcome->result->notifies), (std::vector<std::string>{"3", "2"}));

    const auto requests = fake().requestLog();
    ASSERT_EQ(requests.size(), 2u);
    // Exactly five query keys go out, with desc fixed at 1. The size check also catches a key sent
    // twice, which paramMap would fold into one.
    const std::map<std::string, std::string> query{
        {"room", "room-1"}, {"id", "1"}, {"limit", "1000"}, {"desc", "1"}, {"page", "1"}};
    EXPECT_EQ(requests[0].paramMap(), query);
    EXPECT_EQ(requests[0].params.size(), 5u);
    EXPECT_EQ(requests[0].path, "/v1/notification/get_notify.json");
    // The token goes into the Authorization header as given, with no scheme word in front.
    EXPECT_EQ(requests[0].header("Authorization"), TOKEN);

    const std::string text = log.raw();
    // The info line names the account, id and page; the debug line repeats the full request
    // address; the response line counts the events read.
    EXPECT_TRUE(contains(text, " i vellumcrate-api:acct get notify id=1 page=1\n")) << text;
    EXPECT_TRUE(contains(text, " d vellumcrate-api:request " + fake().baseUrl() + requests[0].target + "\n")) << text;
    EXPECT_TRUE(contains(text, " d vellumcrate-api:response notification count=4\n")) << text;
    EXPECT_TRUE(contains(text, "vellumcrate-api:Notification(last_id: 5, notifies: [action=download room=room-1 "
                               "path=/docs/f5.txt, "))
        << text;
}

TEST_F(VellumcrateGetNotificationTest, ScriptedAnswers)
{
    // The scripted rule answers the path in place of stored events, so an empty list with last_id
    // 12 is a valid answer with no events.
    ASSERT_GT(fake().respond(GET_NOTIFY_PATTERN, 200, "application/json", R"({"last_id":12,"notify":[]})"), 0);
    testsupport::LogCapture log;
    auto outcome = getNotify(TOKEN, 1, 1000, 1);
    ASSERT_TRUE(outcome->result.has_value());
    EXPECT_EQ(outcome->result->last_id, 12);
    EXPECT_TRUE(outcome->result->notifies.empty());
    EXPECT_TRUE(contains(log.raw(), "vellumcrate-api:response notification count=0\n"));

    const std::string good = event(3).dump();
    // Each body is refused as a whole: last_id as a string, no last_id, one unreadable event
    // beside a good one, notify as an object, and no notify at all.
    for (const std::string& body : std::vector<std::string>{R"({"last_id":"12","notify":[]})", R"({"notify":[]})",
                                   R"({"last_id":12,"notify":[)" + good + R"(,{"act":"copy"}]})",
                                   R"({"last_id":12,"notify":{}})", R"({"last_id":12})"}) {
        SCOPED_TRACE(body);
        // Reset drops the previous scripted rule and the registered user, so both are set up again
        // for every body.
        ASSERT_TRUE(fake().reset());
        ASSERT_TRUE(fake().setUsers({{{"id", "t"}, {"pw", "p"}, {"user", vctest::sampleUser("1")}}}));
        ASSERT_GT(fake().respond(GET_NOTIFY_PATTERN, 200, "application/json", body), 0);
        testsupport::LogCapture failing;
        outcome = getNotify(TOKEN, 7, 10, 3);
        EXPECT_FALSE(outcome->result.has_value());
        ASSERT_TRUE(outcome->error.has_value());
        // Each such failure is a network error with the shared invalid-response text, and no
        // response line is logged, because the answer never got read.
        EXPECT_EQ(*outcome->error, StorageError(StorageError::Code::networkError, vctest::invalidResponseText()));
        const std::string text = failing.raw();
        EXPECT_TRUE(contains(text, " e vellumcrate-api:acct get notify id=7 page=3 -> failed:")) << text;
        EXPECT_FALSE(contains(text, "response notification")) << text;
    }

    // A token with a scheme word in front ends as an invalid session, not a network error.
    outcome = getNotify("Bearer TOKEN-secret-1", 1, 1000, 1);
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_EQ(outcome->error->code(), StorageError::Code::invalidSession);
}

// ---- the account state ----

class VellumcrateAccountStateTest : public testsupport::TempHomeTest {
protected:
    std::filesystem::path stateFile(const std::string& accountID)
    {
        // One .dat file per account ID, in an account folder under the application data path.
        return std::filesystem::path(SystemInfos::applicationDataPath()) / "account" / (accountID + ".dat");
    }

    void write(const std::string& accountID, const std::string& content)
    {
        std::filesystem::create_directories(stateFile(accountID).parent_path());
        // Binary mode writes the bytes unchanged, so the test decides every byte the loader sees,
        // empty content included.
        std::ofstream(stateFile(accountID), std::ios::binary) << content;
    }

    std::string read(const std::string& accountID)
    {
        std::ifstream file(stateFile(accountID), std::ios::binary);
        // Reads the whole file; a missing file reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

TEST_F(VellumcrateAccountStateTest, SavedEntriesComeBackForTheSameAccount)
{
    testsupport::LogCapture log;
    {
        VellumcrateAccountState state("acct-1");
        // Building the state creates the folder but not the file; with no file nothing is loaded
        // and no load line is logged.
        EXPECT_TRUE(std::filesystem::is_directory(stateFile("acct-1").parent_path()));
        EXPECT_FALSE(std::filesystem::exists(stateFile("acct-1")));
        EXPECT_EQ(state.filePath(), stateFile("acct-1").string());
        EXPECT_EQ(state.lastNotificationID("Photos"), std::nullopt);
        state.save();
        // Saving an empty map still writes a file holding an empty lastNotificationID object.
        EXPECT_EQ(read("acct-1"), R"({"lastNotificationID":{}})");

        state.m_lastNotifacionID["Photos"] = 4;
        // The second assignment to "Photos" replaces the first, so only 12 is saved. 9000000000 is
        // above the 32-bit range and checks that IDs survive as 64-bit values.
        state.m_lastNotifacionID["Photos"] = 12;
        state.m_lastNotifacionID["写真 2"] = 9000000000;
        // Changing the map writes nothing; the file changes only on save.
        EXPECT_EQ(read("acct-1"), R"({"lastNotificationID":{}})");
        state.save();
    }
    // Keys come out in sorted byte order, so "Photos" precedes the name that starts with a
    // multi-byte UTF-8 character.
    EXPECT_EQ(read("acct-1"), R"({"lastNotificationID":{"Photos":12,"写真 2":9000000000}})");
    const auto text = log.raw();
    EXPECT_FALSE(contains(text, "load from")) << text;
    EXPECT_TRUE(contains(text, " d vellumcrate-account:save to " + stateFile("acct-1").string() + "\n")) << text;

    // A new object for the same account loads the saved entries; a different account ID finds no
    // file and starts empty.
    VellumcrateAccountState again("acct-1");
    EXPECT_EQ(again.lastNotificationID("Photos"), 12);
    EXPECT_EQ(again.lastNotificationID("写真 2"), 9000000000);
    VellumcrateAccountState other("acct-2");
    EXPECT_TRUE(other.m_lastNotifacionID.empty());

    // Removing keeps the map; a second remove has nothing to remove and says nothing.
    testsupport::LogCapture removing;
    again.removeFile();
    EXPECT_FALSE(std::filesystem::exists(stateFile("acct-1")));
    EXPECT_EQ(again.lastNotificationID("Photos"), 12);
    again.removeFile();
    other.removeFile();
    // Not even the first removal, which did delete the file, logs anything.
    EXPECT_EQ(removing.raw(), "");
}

TEST_F(VellumcrateAccountStateTest, AFaultInTheFileKeepsWhatCameBefore)
{
    using Entries = std::map<std::string, std::int64_t>;
    // Each row pairs a file with the entries left after its failed load. Loading stops at the
    // first value that is not an integer, so {"a":1,"b":"2","c":3} keeps a but never reaches c,
    // and 1.5 is refused like a string.
    const std::pair<std::string, Entries> rows[] = {
        {"", {}},
        {"not json", {}},
        {R"([1])", {}},
        {R"({"other":{"a":1}})", {}},
        {R"({"lastNotificationID":[1]})", {}},
        {R"({"lastNotificationID":{"a":1,"b":"2","c":3}})", {{"a", 1}}},
        {R"({"lastNotificationID":{"a":1,"b":1.5}})", {{"a", 1}}},
    };
    for (const auto& [content, entries] : rows) {
        SCOPED_TRACE(content);
        write("acct", content);
        testsupport::LogCapture log;
        VellumcrateAccountState state("acct");
        EXPECT_EQ(state.m_lastNotifacionID, entries);
        const auto lines = log.lines();
        // A failed load logs exactly two lines: a debug line naming the file, then an error line
        // naming the account.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].level, 'd');
        EXPECT_EQ(lines[0].text, "vellumcrate-account:load from " + stateFile("acct").string());
        EXPECT_EQ(lines[1].level, 'e');
        EXPECT_EQ(lines[1].text.rfind("vellumcrate-account:acct load failed ", 0), 0u) << lines[1].text;
    }

    for (const std::string& content : std::vector<std::string>{R"({"lastNotificationID":{}})", R"({"lastNotificationID":{"a":1,"b":2},"x":[true]})"}) {
        SCOPED_TRACE(content);
        write("acct", content);
        testsupport::LogCapture log;
        VellumcrateAccountState state("acct");
        // The empty object is 25 characters and gives no entries, while the longer file gives two.
        // A top-level key beside lastNotificationID is ignored, and a good load logs only its load
        // line.
        EXPECT_EQ(state.m_lastNotifacionID.size(), content.size() > 30 ? 2u : 0u);
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

TEST_F(VellumcrateAccountStateTest, AFailedSaveLeavesTheOldFile)
{
    write("acct", R"({"lastNotificationID":{"a":1}})");
    VellumcrateAccountState state("acct");
    state.m_lastNotifacionID["a"] = 2;
    // A name that is no UTF-8 cannot be written as JSON.
    state.m_lastNotifacionID["\xff"] = 3;
    // The failed save leaves the file as it was, so neither the new value of a nor the new key
    // reaches it.
    state.save();
    EXPECT_EQ(read("acct"), R"({"lastNotificationID":{"a":1}})");
}
