// The Vellumcrate account against the fake service (logins, keep-alives, notification
// lists and its Socket.IO server) and the test S3 server behind the user record.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "account/VellumcrateAccount.h"
#include "lib/Constants.h"
#include "lib/DateUtil.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "lib/UT.h"
#include "support/LogCapture.h"
#include "support/RecordingUserNotificationCenter.h"
#include "support/S3TestServer.h"
#include "support/StorageTestSupport.h"
#include "support/VellumcrateFake.h"

namespace {

using nlohmann::json;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using testsupport::S3TestServer;
using testsupport::VellumcrateFake;
using namespace std::chrono_literals;
using Date = VellumcrateAccount::Date;

constexpr const char* USER_ID = "taro@example.com";
constexpr const char* PASSWORD = "pw";
constexpr const char* NICKNAME = "Taro";
// Patterns for requests(), matched with regex_search; the anchors and escaped dot keep them from
// matching longer paths.
constexpr const char* LOGIN_PATH = "^/v1/auth/get_access_key\\.json$";
constexpr const char* PUT_SESSION_PATH = "^/v1/auth/put_session\\.json$";

// Localized text for the effective language with @ACCOUNT replaced by account; with no account
// given, the placeholder gets an empty string.
std::string text(StringID id, const std::string& account = {})
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(), id, {{"@ACCOUNT", account}});
}

// The notice the account is expected to post: the service's name, the message with @ACCOUNT set to
// NICKNAME, and an empty third member.
UserNotification notice(StringID id)
{
    return {text(StringID::vellumcrateAccountName), text(id, NICKNAME), {}};
}

// One connect's completions, in the order they came.
struct Connects {
    struct Call {
        int index;
        std::shared_ptr<StorageItem> root;
        std::optional<StorageError> error;
    };
    std::vector<Call> calls;
    // Counts connect calls; waitAll waits until calls catches up with it.
    int started = 0;
    // Set when any completion ran before its connect() returned, that is, synchronously.
    bool calledDuringConnect = false;

    void start(Account& account, bool forInternal = false)
    {
        // Indices follow call order, so tests can check the order the answers came in.
        const int index = started++;
        // Shared with the completion, which may run after start returns; it reads false only while
        // connect() is still running. The completion also captures this, so the Connects object
        // must outlive its completions.
        auto returned = std::make_shared<bool>(false);
        account.connect(forInternal, [this, index, returned](std::shared_ptr<StorageItem> root,
                                                             std::optional<StorageError> error) {
            calledDuringConnect = calledDuringConnect || !*returned;
            calls.push_back({index, std::move(root), std::move(error)});
        });
        *returned = true;
    }
    // Pumps the run loop until there are as many completions as starts, giving up after 30 s and
    // returning false.
    bool waitAll() { return pumpUntil([&] { return calls.size() >= static_cast<size_t>(started); }, 30s); }
};

// The fake service and the S3 server live for the whole suite. Each test resets both, creates its
// own bucket and user table, and builds a fresh account whose clock it controls.
class VellumcrateAccountTest : public ::testing::Test {
protected:
    // If either start fails, SetUp's first check fails every test of the suite.
    static void SetUpTestSuite()
    {
        s_fake = std::make_unique<VellumcrateFake>();
        ASSERT_TRUE(s_fake->start()) << "the fake service did not start";
        s_server = std::make_unique<S3TestServer>();
        ASSERT_TRUE(s_server->start()) << "the test S3 server did not start";
    }
    // Destroyed in reverse order of creation.
    static void TearDownTestSuite()
    {
        s_server.reset();
        s_fake.reset();
    }

    void SetUp() override
    {
        // Stops the test if a suite-level start failed, before anything uses the peers.
        ASSERT_TRUE(s_fake && s_fake->isRunning() && s_server && s_server->isRunning());
        ASSERT_TRUE(fake().reset());
        ASSERT_TRUE(server().reset());
        // Written before the account is built below, pointing the API at the fake.
        standardUserDefaults().set(DEFAULTS_KEY_VELLUMCRATEAPIURL, fake().apiBase());
        bucketName = S3TestServer::uniqueBucketName("vc");
        ASSERT_TRUE(server().createBucket(bucketName));
        // The default table: USER_ID with one visible bucket in room-1 whose notification_id is 0.
        ASSERT_TRUE(setUsers({userRecord("1", {bucket("Bucket 1", "room-1", 0)})}));
        application = testsupport::RecordingApplication::install();

        account = std::make_shared<VellumcrateAccount>(AccountBase::makeID());
        account->setAccountName(NICKNAME);
        account->setUserID(USER_ID);
        account->setEncodedPassword(UT::encode(PASSWORD));
        // The account reads time through this lambda, so a test moves time by assigning clock; the
        // lambda captures this, so the fixture must outlive the account's use of it.
        account->setClock([this] { return clock; });
    }
    void TearDown() override
    {
        // A set-up that stopped early (its peers gone) made no account.
        if (account)
            account->deactivate();
        // applicationIsTerminating is global; clearing it keeps one test's setting out of later
        // tests.
        applicationIsTerminating = false;
    }

    static VellumcrateFake& fake() { return *s_fake; }
    static S3TestServer& server() { return *s_server; }

    // Every bucket mounts the S3 bucket made in SetUp; only the name, room, notification_id and
    // visibility vary.
    json bucket(const std::string& name, const std::string& room, int notificationID, bool visible = true) const
    {
        return {{"mount_point", "/" + bucketName}, {"name", name},         {"notification_id", notificationID},
                {"socketio_room", room},           {"type", "personal"},   {"visible", visible}};
    }
    // The token "TOKEN-" plus suffix tells which record a login returned. login_session_remain of
    // 3600 puts the session end at clock + 3600 s, as the timer test expects, and aws_endpoint
    // points at the S3 server's port on localhost.
    json userRecord(const std::string& suffix, json buckets) const
    {
        return {
            {"authorization_token", "TOKEN-" + suffix},
            {"aws_access_key_id", S3TestServer::accessKeyId()},
            {"aws_endpoint", "http://localhost:" + std::to_string(server().port())},
            {"aws_secret_access_key", S3TestServer::secretAccessKey()},
            {"bucket", std::move(buckets)},
            {"id", 42},
            {"login_session_remain", 3600},
            {"mail", USER_ID},
            {"notification", true},
            {"socketio_url", fake().baseUrl()},
            {"user_max_size_kb", 1024},
        };
    }
    // Records for USER_ID, then "jiro@example.com", each with PASSWORD.
    bool setUsers(const std::vector<json>& records)
    {
        json table = json::array();
        const char* ids[] = {USER_ID, "jiro@example.com"};
        // Record i is stored under ids[i] with PASSWORD.
        for (size_t i = 0; i < records.size(); ++i)
            table.push_back({{"id", ids[i]}, {"pw", PASSWORD}, {"user", records[i]}});
        return fake().setUsers(table);
    }

    // Counts the fake's logged requests whose path matches pathPattern anywhere; the anchors in
    // the pattern constants make that an exact match.
    int requests(const std::string& pathPattern)
    {
        const std::regex pattern(pathPattern);
        const auto log = fake().requestLog();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const auto& record) {
            return std::regex_search(record.path, pattern);
        }));
    }
    // Relies on activate starting a login by itself with auto login left on; returns false if no
    // user appears within 30 s.
    bool activateAndWaitForLogin()
    {
        account->activate();
        return pumpUntil([&] { return account->user().has_value(); }, 30s);
    }
    static inline std::unique_ptr<VellumcrateFake> s_fake;
    static inline std::unique_ptr<S3TestServer> s_server;

    testsupport::TempHome home;
    testsupport::UserNotificationRecording notices;
    std::string bucketName;
    std::shared_ptr<testsupport::RecordingApplication> application;
    // Truncated to whole seconds, so sums such as clock + 3600s compare exactly with the Date
    // values the account reports.
    Date clock = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    // Declared last, so it is destroyed first, before home, notices and application.
    std::shared_ptr<VellumcrateAccount> account;
};

}  // namespace

// Two window connects share one login request and each gets its own completion, never during
// connect(), with its own root holding the one bucket. An internal connect logs in separately
// without replacing the user or the kept root, and adds no notice.
TEST_F(VellumcrateAccountTest, WindowConnectsShareOneLoginAndOneSessionWhileInternalOnesLogInAlone)
{
    account->setAutoLogin(false);
    account->activate();
    Connects connects;
    connects.start(*account);
    connects.start(*account);
    ASSERT_TRUE(connects.waitAll());
    // Gives any extra completion or notice time to arrive before they are counted.
    pumpFor(50ms);
    EXPECT_FALSE(connects.calledDuringConnect);
    ASSERT_EQ(connects.calls.size(), 2u);
    EXPECT_EQ(requests(LOGIN_PATH), 1);
    for (const auto& call : connects.calls) {
        ASSERT_EQ(call.error, std::nullopt) << call.error->description();
        ASSERT_TRUE(call.root);
        // One child: the single visible bucket of the default record.
        EXPECT_EQ(call.root->children().value_or(StorageItem::Children{}).size(), 1u);
    }
    EXPECT_NE(connects.calls[0].root, connects.calls[1].root);
    // The root that finished last is the one kept.
    EXPECT_EQ(account->rootStorageItem(), connects.calls[1].root);
    EXPECT_EQ(notices.delivered(), std::vector{notice(StringID::notifyVellumcrateLoggedin)});

    Connects again;
    again.start(*account);
    // Even when logged in, the completion does not run inside connect().
    EXPECT_TRUE(again.calls.empty());
    ASSERT_TRUE(again.waitAll());
    EXPECT_EQ(again.calls[0].root, account->rootStorageItem());

    const auto user = account->user();
    Connects internal;
    internal.start(*account, true);
    ASSERT_TRUE(internal.waitAll());
    ASSERT_EQ(internal.calls[0].error, std::nullopt);
    const auto internalRoot = std::dynamic_pointer_cast<VellumcrateStorageRootItem>(internal.calls[0].root);
    ASSERT_TRUE(internalRoot);
    EXPECT_TRUE(internalRoot->isForInternal());
    EXPECT_NE(internalRoot, account->rootStorageItem());
    // The internal connect sends a login of its own, so the count goes from 1 to 2.
    EXPECT_EQ(requests(LOGIN_PATH), 2);
    // Compared with the user taken before the internal connect: that login does not replace it.
    EXPECT_EQ(account->user(), user);
    EXPECT_EQ(notices.delivered().size(), 1u);
}

// With a wrong password, both waiters get loginFailed in start order from one login request, and
// nothing is posted. With the right one, three login() calls also share one request and are
// answered 0, 1, 2.
TEST_F(VellumcrateAccountTest, LoginWaitersAreAnsweredInCallOrderAndAFailurePostsNothing)
{
    account->setAutoLogin(false);
    account->setEncodedPassword(UT::encode("wrong"));
    account->activate();
    Connects connects;
    connects.start(*account);
    connects.start(*account);
    ASSERT_TRUE(connects.waitAll());
    ASSERT_EQ(connects.calls.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(connects.calls[i].index, i);
        EXPECT_FALSE(connects.calls[i].root);
        ASSERT_TRUE(connects.calls[i].error);
        EXPECT_EQ(connects.calls[i].error->code(), StorageError::Code::loginFailed);
    }
    EXPECT_EQ(requests(LOGIN_PATH), 1);
    EXPECT_FALSE(account->user());
    EXPECT_TRUE(notices.delivered().empty());

    // The waiters of a login that succeeds hear of it in call order too.
    account->setEncodedPassword(UT::encode(PASSWORD));
    std::vector<std::pair<int, std::optional<StorageError>>> answers;
    for (int i = 0; i < 3; ++i)
        account->login(false, [&answers, i](std::optional<StorageError> error) { answers.emplace_back(i, error); });
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 3; }, 30s));
    EXPECT_EQ(answers, (std::vector<std::pair<int, std::optional<StorageError>>>{
                           {0, std::nullopt}, {1, std::nullopt}, {2, std::nullopt}}));
    // One more request for the three calls: 1 from the failed round plus 1.
    EXPECT_EQ(requests(LOGIN_PATH), 2);
}

// Logging in posts the logged-in notice. deactivate posts the logged-out notice and clears the
// account state, and both calls leave a debug line.
TEST_F(VellumcrateAccountTest, LoggingInAndOutPostsNoticesNamingTheAccount)
{
    testsupport::LogCapture log;
    ASSERT_TRUE(activateAndWaitForLogin());
    pumpFor(50ms);
    EXPECT_EQ(notices.delivered(), std::vector{notice(StringID::notifyVellumcrateLoggedin)});
    account->deactivate();
    // Checked without pumping: the logout notice is posted during deactivate.
    EXPECT_EQ(notices.delivered(), (std::vector{notice(StringID::notifyVellumcrateLoggedin),
                                                notice(StringID::notifyVellumcrateLoggedout)}));
    EXPECT_FALSE(account->accountState());

    const auto lines = log.lines();
    const std::string title = account->logTitle();
    for (const char* line : {"activate", "deactivate"}) {
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [&](const auto& l) { return l.level == 'd' && l.text == title + line; }),
                  lines.end())
            << line;
    }
}

// Applying an edit logs in again only when the credentials really change. The same password under
// another encoding keeps the session, while a new user ID logs out at once and in again, with no
// notice either way.
TEST_F(VellumcrateAccountTest, EditsLogInAgainSilentlyOnlyForNewCredentials)
{
    ASSERT_TRUE(setUsers({userRecord("1", {bucket("Bucket 1", "room-1", 0)}),
                          userRecord("2", {bucket("Bucket 2", "room-2", 0)})}));
    ASSERT_TRUE(activateAndWaitForLogin());
    notices.delivered().clear();

    // The same password stored under another salt.
    auto copy = std::make_shared<VellumcrateAccount>(account->config());
    copy->setEncodedPassword(UT::encode(PASSWORD, 7));
    ASSERT_NE(copy->encodedPassword(), account->encodedPassword());
    account->applyConfig(*copy);
    // Leaves time for a login to be sent, if the edit caused one, before counting.
    pumpFor(200ms);
    EXPECT_EQ(requests(LOGIN_PATH), 1);
    EXPECT_EQ(account->user()->authorization_token, "TOKEN-1");

    // A new user ID: out and in again, without a word.
    copy->setUserID("jiro@example.com");
    account->applyConfig(*copy);
    // Checked right after applyConfig: the logout is immediate, while the new login completes
    // later.
    EXPECT_FALSE(account->user());
    ASSERT_TRUE(pumpUntil([&] { return account->user().has_value(); }, 30s));
    EXPECT_EQ(account->user()->authorization_token, "TOKEN-2");
    EXPECT_EQ(requests(LOGIN_PATH), 2);
    EXPECT_TRUE(notices.delivered().empty());
}

// Turning auto login off logs out at once when no root is open, or only when the open root is
// closed.
TEST_F(VellumcrateAccountTest, AutoLoginTurnedOffLogsOutAtOnceOrWhenTheLastWindowCloses)
{
    ASSERT_TRUE(activateAndWaitForLogin());
    auto copy = std::make_shared<VellumcrateAccount>(account->config());
    copy->setAutoLogin(false);

    // A window is open: nothing until it closes.
    Connects connects;
    connects.start(*account);
    ASSERT_TRUE(connects.waitAll());
    ASSERT_TRUE(account->rootStorageItem());
    notices.delivered().clear();
    // A root is open, so the user stays and nothing is posted.
    account->applyConfig(*copy);
    EXPECT_TRUE(account->user());
    EXPECT_TRUE(notices.delivered().empty());
    // Closing the open root carries out the deferred logout and posts its notice.
    account->close(connects.calls[0].root);
    EXPECT_FALSE(account->user());
    EXPECT_EQ(notices.delivered(), std::vector{notice(StringID::notifyVellumcrateLoggedout)});

    // No window: at once.
    account->setAutoLogin(true);
    account->login(false, [](std::optional<StorageError>) {});
    ASSERT_TRUE(pumpUntil([&] { return account->user().has_value(); }, 30s));
    notices.delivered().clear();
    account->applyConfig(*copy);
    EXPECT_FALSE(account->user());
    EXPECT_EQ(notices.delivered(), std::vector{notice(StringID::notifyVellumcrateLoggedout)});
}

// applicationIsTerminating suppresses both the login and the logout notice; TearDown clears it.
TEST_F(VellumcrateAccountTest, NothingIsPostedWhileTheApplicationTerminates)
{
    applicationIsTerminating = true;
    ASSERT_TRUE(activateAndWaitForLogin());
    account->deactivate();
    EXPECT_TRUE(notices.delivered().empty());
}

// A logout during a held login answers that login's waiter at once with canceled and an empty
// native message. A second login then waits on its own request, and once the held answers are
// released only the new waiter is answered, with a root.
TEST_F(VellumcrateAccountTest, ALogoutAnswersTheWaitersOfItsLoginAndIgnoresTheLateAnswer)
{
    account->setAutoLogin(false);
    account->activate();
    const int hold = fake().hold(LOGIN_PATH, 1, 2);
    ASSERT_GT(hold, 0);
    Connects waiting;
    waiting.start(*account);
    ASSERT_TRUE(fake().waitForHeld(1));
    account->logout();
    // Checked without pumping: the waiter is answered inside logout().
    ASSERT_EQ(waiting.calls.size(), 1u);
    ASSERT_TRUE(waiting.calls[0].error);
    EXPECT_EQ(waiting.calls[0].error->code(), StorageError::Code::canceled);
    EXPECT_EQ(waiting.calls[0].error->nativeMessage(), "");

    // A new login, held too, while the cancelled one's answer comes in.
    Connects fresh;
    fresh.start(*account);
    // The new connect must send its own login rather than reuse the cancelled one.
    ASSERT_TRUE(pumpUntil([&] { return requests(LOGIN_PATH) == 2; }));
    // The new login's answer is held too, so its waiter stays unanswered and the account still
    // reports a login in progress.
    pumpFor(300ms);
    EXPECT_TRUE(fresh.calls.empty());
    EXPECT_TRUE(account->isLoggingIn());
    fake().release(hold);
    ASSERT_TRUE(fresh.waitAll());
    pumpFor(100ms);
    // The cancelled login's late answer must not call its waiter a second time.
    EXPECT_EQ(waiting.calls.size(), 1u);
    ASSERT_EQ(fresh.calls.size(), 1u);
    EXPECT_EQ(fresh.calls[0].error, std::nullopt);
    EXPECT_TRUE(fresh.calls[0].root);
}

// A login answer that is queued but not yet run when deactivate comes must not log in, build a
// notification receiver or downloader, post a notice or enter a room.
TEST_F(VellumcrateAccountTest, AnAnswerArrivingAfterDeactivationLogsNothingIn)
{
    const int hold = fake().hold(LOGIN_PATH);
    account->activate();
    ASSERT_TRUE(fake().waitForHeld(1));
    fake().release(hold);
    // Let the answer reach the main queue without running it.
    std::this_thread::sleep_for(500ms);
    account->deactivate();
    // Lets the queued answer run after the deactivation; the checks below then show it was
    // ignored.
    pumpFor(500ms);
    EXPECT_FALSE(account->user());
    EXPECT_FALSE(account->notificationReceiver());
    EXPECT_FALSE(account->notificationDownloader());
    EXPECT_TRUE(notices.delivered().empty());
    EXPECT_TRUE(fake().notificationState().enters.empty());
}

// The session end starts at login time plus login_session_remain. A tick with more than ten
// minutes left sends nothing and one with less sends a single put_session; a refused update keeps
// the end, a successful one moves it, and ticks after logout send nothing.
TEST_F(VellumcrateAccountTest, TheTimerKeepsTheSessionAliveOnceLessThanTenMinutesRemain)
{
    testsupport::LogCapture log;
    ASSERT_TRUE(activateAndWaitForLogin());
    // 3600 s is the record's login_session_remain.
    const Date end = clock + 3600s;
    ASSERT_EQ(account->nextSessionRemainDate(), end);

    // 15 minutes left is above the ten-minute threshold, so no request.
    clock = end - 15min;
    account->processTimer();
    pumpFor(200ms);
    EXPECT_EQ(requests(PUT_SESSION_PATH), 0);

    // Refused, with a tick while it runs.
    testsupport::VellumcrateScript refusal;
    refusal.pathPattern = PUT_SESSION_PATH;
    refusal.action = testsupport::VellumcrateScript::Action::hold;
    refusal.status = 401;
    refusal.contentType = "application/json";
    refusal.body = R"({"errors":[{"code":"4007","msg_en":"no","msg_jp":"no"}]})";
    // The scripted 401 is held, so the request stays in flight across the next two ticks.
    const int refused = fake().script(refusal);
    ASSERT_GT(refused, 0);
    clock = end - 9min;
    account->processTimer();
    ASSERT_TRUE(fake().waitForHeld(1));
    // A tick while the update is in flight must not send a second request.
    account->processTimer();
    pumpFor(200ms);
    EXPECT_EQ(requests(PUT_SESSION_PATH), 1);
    fake().release(refused);
    ASSERT_TRUE(pumpUntil([&] { return !account->isUpdatingSession(); }));
    // The refusal leaves the end where it was.
    EXPECT_EQ(account->nextSessionRemainDate(), end);

    // Sent again at the next tick; the answer moves the end.
    ASSERT_GT(fake().respond(PUT_SESSION_PATH, 200, "application/json",
                             R"({"current_time":1000,"login_session_time":4600})"),
              0);
    clock = end - 8min;
    const Date sent = clock;
    account->processTimer();
    ASSERT_TRUE(pumpUntil([&] { return !account->isUpdatingSession(); }));
    EXPECT_EQ(requests(PUT_SESSION_PATH), 2);
    // In this answer, login_session_time minus current_time is 4600 − 1000 = 3600 s, and the
    // expected end is 3600 s after the send.
    const Date moved = sent + 3600s;
    EXPECT_EQ(account->nextSessionRemainDate(), moved);

    // 11 minutes left means no request; after the logout even a tick at the end itself sends
    // nothing, so the count stays 2.
    clock = moved - 11min;
    account->processTimer();
    account->logout();
    clock = moved;
    account->processTimer();
    pumpFor(200ms);
    EXPECT_EQ(requests(PUT_SESSION_PATH), 2);
    EXPECT_FALSE(account->isUpdatingSession());

    const auto lines = log.lines();
    const std::string title = account->logTitle();
    const auto has = [&](char level, const std::function<bool(const std::string&)>& test) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const auto& line) { return line.level == level && test(line.text); });
    };
    // One warning for the refused update and one info line naming the new end, formatted by
    // DateUtil::string.
    EXPECT_EQ(has('w', [&](const std::string& t) { return t.starts_with(title + "session update failed(StorageError("); }), 1);
    EXPECT_EQ(has('i', [&](const std::string& t) { return t == title + "session updated next=" + *DateUtil::string(moved); }), 1);
    EXPECT_EQ(has('t', [&](const std::string& t) { return t == title + "process timer"; }), 7);
}

// After login the account enters the bucket's room. Each event in one pushed message reaches the
// application as its own record, in order.
TEST_F(VellumcrateAccountTest, LiveEventsReachTheHistoryOneByOne)
{
    ASSERT_TRUE(activateAndWaitForLogin());
    ASSERT_TRUE(pumpUntil([&] { return fake().notificationState().enters.size() == 1; }));
    EXPECT_EQ(fake().notificationState().enters[0], json({{"room", "room-1"}}));
    // Gives the account time after the join before the event is emitted.
    pumpFor(100ms);
    const json events = json::array(
        {{{"act", "put"}, {"id", "5"}, {"room", "room-1"}, {"timestamp", 1}, {"prefix", ""}, {"key", "a.txt"},
          {"message", {{"en", "one"}, {"jp", "j"}}}},
         {{"act", "message"}, {"room", "room-1"}, {"timestamp", 2}, {"message", {{"en", "two"}, {"jp", "j"}}}}});
    // The event's argument is an array with one object whose "json" member is the serialized
    // {"notify": [...]} object.
    ASSERT_TRUE(fake().emitEvent("message", json::array({{{"json", json{{"notify", events}}.dump()}}}), "room-1"));
    ASSERT_TRUE(pumpUntil([&] { return application->records.size() == 2; }));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(application->records[i].account, account);
        ASSERT_EQ(application->records[i].notifies.size(), 1u);
        EXPECT_EQ(application->records[i].notifies[0]->message.en, i == 0 ? "one" : "two");
    }
}

// Stored events are fetched after login and handed over as one list, with nothing from the hidden
// bucket. The last id per bucket name is kept in the account state and written to its file at
// deactivation, and removeData deletes that file.
TEST_F(VellumcrateAccountTest, MissedEventsArriveAsOneListAndTheirLastIdsAreSavedAtDeactivation)
{
    // notification_id is 2, 3 and 4 per bucket; Hidden is not visible.
    ASSERT_TRUE(setUsers({userRecord("1", {bucket("Docs", "room-d", 2), bucket("Photos", "room-p", 3),
                                           bucket("Hidden", "room-h", 4, false)})}));
    const auto events = [](const std::string& room, std::vector<int> ids) {
        json list = json::array();
        for (int id : ids)
            list.push_back({{"act", "put"}, {"id", std::to_string(id)}, {"room", room}, {"timestamp", 1700000000 + id},
                            {"prefix", ""}, {"key", room + std::to_string(id)},
                            {"message", {{"en", "e"}, {"jp", "j"}}}});
        return list;
    };
    ASSERT_TRUE(fake().addNotifies("room-d", events("room-d", {1, 2})));
    ASSERT_TRUE(fake().addNotifies("room-p", events("room-p", {3})));
    ASSERT_TRUE(fake().addNotifies("room-h", events("room-h", {4})));

    ASSERT_TRUE(activateAndWaitForLogin());
    ASSERT_TRUE(pumpUntil([&] { return !application->records.empty(); }));
    ASSERT_EQ(application->records.size(), 1u);
    std::vector<std::string> ids;
    for (const auto& notify : application->records[0].notifies)
        ids.push_back(notify->id.value_or(""));
    // Only "2" and "3" are expected: not event 1 of Docs, nor event 4 of the hidden bucket.
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "3"}));
    const std::map<std::string, std::int64_t> expected{{"Docs", 2}, {"Photos", 3}};
    // Keyed by bucket name, not room; Hidden has no entry.
    EXPECT_EQ(account->accountState()->m_lastNotifacionID, expected);
    const std::string file = account->accountState()->filePath();

    account->deactivate();
    std::ifstream stream(file);
    ASSERT_TRUE(stream);
    // The file holds only lastNotificationID, keyed by bucket name.
    EXPECT_EQ(json::parse(stream), json({{"lastNotificationID", {{"Docs", 2}, {"Photos", 3}}}}));

    // A removed account leaves no state behind.
    ASSERT_TRUE(activateAndWaitForLogin());
    account->removeData();
    EXPECT_FALSE(std::filesystem::exists(file));
    account->deactivate();
    // Deactivating after removeData does not write the file back.
    EXPECT_FALSE(std::filesystem::exists(file));
}

// An empty socketio_url in the user record yields no notification receiver, no room entered and
// one error line.
TEST_F(VellumcrateAccountTest, AnUnusableNotificationAddressLogsAndJoinsNothing)
{
    json record = userRecord("1", {bucket("Bucket 1", "room-1", 0)});
    record["socketio_url"] = "";
    ASSERT_TRUE(setUsers({record}));
    testsupport::LogCapture log;
    ASSERT_TRUE(activateAndWaitForLogin());
    pumpFor(300ms);
    EXPECT_FALSE(account->notificationReceiver());
    EXPECT_TRUE(fake().notificationState().enters.empty());
    const auto lines = log.lines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [&](const auto& line) {
                               return line.level == 'e' && line.text == account->logTitle() + "invalid room url ";
                           }),
              lines.end());
}

// After a logout and a new login, the handler for downloaded lists keeps only the newest 1000
// events. It ignores calls from the earlier login's downloader, for lists and for last ids alike.
TEST_F(VellumcrateAccountTest, DownloaderResultsAreTrimmedAndOnlyTheCurrentDownloaderCounts)
{
    ASSERT_TRUE(activateAndWaitForLogin());
    pumpFor(100ms);
    application->records.clear();
    const auto earlier = account->notificationDownloader();
    ASSERT_TRUE(earlier);
    account->logout();
    account->login(true, [](std::optional<StorageError>) {});
    ASSERT_TRUE(pumpUntil([&] { return account->user().has_value(); }, 30s));
    pumpFor(100ms);
    // Clears records left by both logins so the cases start from nothing.
    application->records.clear();
    const auto current = account->notificationDownloader();
    ASSERT_TRUE(current);
    ASSERT_NE(current, earlier);

    // Builds count notifies with ids "1" up to the count.
    const auto list = [](int count) {
        VellumcrateNotifies notifies;
        for (int i = 1; i <= count; ++i) {
            auto notify = std::make_shared<VellumcrateNotify>();
            notify->id = std::to_string(i);
            notifies.push_back(notify);
        }
        return notifies;
    };
    struct Case {
        const char* label;
        VellumcrateNotificationDownloader* downloader;
        int count;
        std::optional<std::pair<int, int>> handedOver;  // first id, count
    };
    // 1500 is trimmed to the last 1000, so the first handed id is 1500 − 1000 + 1 = 501. 1000
    // passes whole, an empty list is still handed over as one empty record, and the earlier
    // downloader's list is dropped.
    const Case cases[] = {
        {"1500 events", current.get(), 1500, std::pair{501, 1000}},
        {"1000 events", current.get(), 1000, std::pair{1, 1000}},
        {"none", current.get(), 0, std::pair{0, 0}},
        {"an earlier login's", earlier.get(), 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        application->records.clear();
        // Calls the account's list handler directly with the given downloader.
        account->notificationDownloader(*c.downloader, list(c.count));
        if (!c.handedOver) {
            EXPECT_TRUE(application->records.empty());
            continue;
        }
        ASSERT_EQ(application->records.size(), 1u);
        const auto& handed = application->records[0].notifies;
        ASSERT_EQ(handed.size(), static_cast<size_t>(c.handedOver->second));
        for (size_t i = 0; i < handed.size(); ++i)
            ASSERT_EQ(handed[i]->id, std::to_string(c.handedOver->first + static_cast<int>(i)));
    }

    account->notificationDownloader(*earlier, "Old", 9);
    account->notificationDownloader(*current, "Bucket 1", 12);
    // Only the current downloader's id is stored; the earlier one's "Old" entry is not.
    EXPECT_EQ(account->accountState()->m_lastNotifacionID, (std::map<std::string, std::int64_t>{{"Bucket 1", 12}}));
}
