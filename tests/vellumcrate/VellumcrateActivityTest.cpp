// The activity post, the session keep-alive and the feedback request against the fake.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/LogCapture.h"
#include "vellumcrate/VellumcratePutNotificationRequest.h"
#include "vellumcrate/VellumcratePutSessionRequest.h"
#include "vellumcrate/VellumcrateSendFeedbackRequest.h"
#include "VellumcrateTestSupport.h"

using nlohmann::json;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using vctest::run;
using PutSession = VellumcrateRequest::PutSession;
using namespace std::chrono_literals;

namespace {

// The token these tests send and the fake accepts; "TOKEN-unknown" below is refused.
constexpr const char* TOKEN = "TOKEN-secret-1";
// Regular expressions for the request targets, used to change or hold the fake's answer for one
// endpoint.
constexpr const char* NOTIFY_PATTERN = "^/v1/notification/put_notify\\.json$";
constexpr const char* SESSION_PATTERN = "^/v1/auth/put_session\\.json$";
constexpr const char* FEEDBACK_PATTERN = "^/v1/feedback/send\\.json$";

class VellumcrateActivityTest : public vctest::FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        // One user is registered in the fake before each test.
        ASSERT_TRUE(fake().setUsers({{{"id", "taro@example.com"}, {"pw", "pw"}, {"user", vctest::sampleUser("1")}}}));
    }

    std::shared_ptr<vctest::Outcome<bool>> putNotify(const std::string& accountID, const std::string& token,
                                                     const std::optional<std::string>& key,
                                                     const std::optional<std::string>& jp,
                                                     const std::optional<std::string>& en)
    {
        // run wraps the asynchronous execute and hands back an Outcome with the result, error and
        // call count. The lambda captures by reference, and the tests read the outcome as soon as
        // run returns.
        return run<bool>([&](auto completion) {
            std::make_shared<VellumcratePutNotificationRequest>(accountID, token)
                ->execute("room-1", "download", key, jp, en, completion);
        });
    }

    std::shared_ptr<vctest::Outcome<PutSession>> putSession(const std::string& token)
    {
        return run<PutSession>([&](auto completion) {
            // The account ID "acct" only shows in log lines.
            std::make_shared<VellumcratePutSessionRequest>("acct")->execute(token, completion);
        });
    }

    // The error of a feedback, through the same checks.
    std::shared_ptr<vctest::Outcome<bool>> feedback(const std::string& message)
    {
        return run<bool>([&](auto completion) {
            std::make_shared<VellumcrateSendFeedbackRequest>(message)->execute(
                [completion](std::optional<StorageError> error) {
                    // Turns the feedback's error-only completion into the result and error pair
                    // that run expects: true when there is no error.
                    completion(error ? std::nullopt : std::optional<bool>(true), error);
                });
        });
    }

    // The fields a request sent besides the Host that every request carries.
    static std::vector<std::pair<std::string, std::string>> ownHeaders(const testsupport::VellumcrateLogRecord& record)
    {
        std::vector<std::pair<std::string, std::string>> headers;
        // Host is dropped because every request carries it; what remains is what the request set
        // itself.
        for (const auto& header : record.headers) {
            if (header.first != "Host")
                headers.push_back(header);
        }
        return headers;
    }
};

bool contains(const std::string& text, const std::string& part)
{
    // Substring test used for log text and queries.
    return text.find(part) != std::string::npos;
}

void expectInvalidResponse(const std::optional<StorageError>& error)
{
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), StorageError::Code::networkError);
    // Every malformed answer in these tests gives this network error, with the message from
    // invalidResponseText.
    EXPECT_EQ(error->nativeMessage(), vctest::invalidResponseText());
}

}  // namespace

TEST_F(VellumcrateActivityTest, PutNotifySendsWhatIsGivenWithTheTokenAlone)
{
    testsupport::LogCapture log;
    // Japanese text goes into the query as percent-encoded UTF-8, and the key's slashes as %2F.
    auto outcome = putNotify("acct", TOKEN, "/photos/docs/b.txt", "ダウンロードしました", "Downloaded");
    EXPECT_EQ(outcome->result, true);
    // An empty account ID still sends; the log line then has nothing before " put notify".
    outcome = putNotify("", TOKEN, std::nullopt, std::nullopt, "");
    EXPECT_EQ(outcome->result, true);

    const auto requests = fake().requestLog();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(contains(requests[0].query, "key=%2Fphotos%2Fdocs%2Fb.txt")) << requests[0].query;
    EXPECT_TRUE(contains(requests[0].query, "value_jp=%E3%83%80%E3%82%A6%E3%83%B3")) << requests[0].query;
    const std::vector<std::pair<std::string, std::string>> authorization{{"Authorization", TOKEN}};
    // Only Authorization with the bare token is sent; the account ID is not.
    EXPECT_EQ(ownHeaders(requests[0]), authorization);
    // A value given as nullopt is left out of the activity, while an empty string is sent as an
    // empty field.
    const std::vector<json> activities{
        {{"room", "room-1"}, {"act", "download"}, {"key", "/photos/docs/b.txt"}, {"value_jp", "ダウンロードしました"},
         {"value_en", "Downloaded"}},
        {{"room", "room-1"}, {"act", "download"}, {"value_en", ""}},
    };
    EXPECT_EQ(fake().activities(), activities);

    outcome = putNotify("acct", TOKEN, std::nullopt, std::nullopt, std::nullopt);
    const std::map<std::string, std::string> onlyRoomAndAct{{"room", "room-1"}, {"act", "download"}};
    // With all three optional values absent, only room and act are sent.
    EXPECT_EQ(fake().requestLog().back().paramMap(), onlyRoomAndAct);

    const std::string text = log.raw();
    EXPECT_TRUE(contains(text, " i vellumcrate-api:acct put notify download room-1\n")) << text;
    EXPECT_TRUE(contains(text, " i vellumcrate-api: put notify download room-1\n")) << text;
}

TEST_F(VellumcrateActivityTest, PutNotifyFailures)
{
    auto outcome = putNotify("acct", "TOKEN-unknown", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(outcome->error.has_value());
    // An unknown token comes back as invalidSession, with the API code in the message.
    EXPECT_EQ(*outcome->error, StorageError(StorageError::Code::invalidSession, "api code = 4007"));

    // An array instead of an object is an invalid answer. The call fails, and both the failed line
    // and the error response are logged.
    ASSERT_GT(fake().respond(NOTIFY_PATTERN, 200, "application/json", "[]"), 0);
    testsupport::LogCapture log;
    outcome = putNotify("acct", TOKEN, std::nullopt, std::nullopt, std::nullopt);
    expectInvalidResponse(outcome->error);
    const std::string text = log.raw();
    EXPECT_TRUE(contains(text, "vellumcrate-api:acct put notify download room-1 -> failed:")) << text;
    EXPECT_TRUE(contains(text, "vellumcrate-api:error response (")) << text;
}

TEST_F(VellumcrateActivityTest, PutSessionReadsBothTimes)
{
    ASSERT_TRUE(fake().setSessionSeconds(1234));
    auto outcome = putSession(TOKEN);
    ASSERT_TRUE(outcome->result.has_value());
    // The fake answers with times 1234 seconds apart, and the result keeps both values.
    EXPECT_EQ(outcome->result->login_session_time - outcome->result->current_time, 1234);
    const auto request = fake().requestLog().at(0);
    EXPECT_EQ(request.target, "/v1/auth/put_session.json");
    const std::vector<std::pair<std::string, std::string>> authorization{{"Authorization", TOKEN}};
    EXPECT_EQ(ownHeaders(request), authorization);

    // The token is sent as given, so a "Bearer " prefix makes it unknown to the fake.
    outcome = putSession("Bearer TOKEN-secret-1");
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_EQ(outcome->error->code(), StorageError::Code::invalidSession);

    // The unknown field "x" in the answer is ignored.
    ASSERT_GT(fake().respond(SESSION_PATTERN, 200, "application/json",
                             R"({"current_time":1000,"login_session_time":4600,"x":1})"),
              0);
    testsupport::LogCapture log;
    outcome = putSession(TOKEN);
    EXPECT_EQ(outcome->result, (PutSession{1000, 4600}));
    const std::string text = log.raw();
    EXPECT_TRUE(contains(text, "vellumcrate-api:acct put session\n")) << text;
    EXPECT_TRUE(contains(text, "vellumcrate-api:response put_session\n")) << text;
    // The parsed answer is logged with both field names.
    EXPECT_TRUE(contains(text, "vellumcrate-api:PutSession(current_time: 1000, login_session_time: 4600)\n")) << text;

    // A missing login_session_time and a current_time sent as a string are both refused as invalid
    // answers, without a "-> failed:" log line.
    for (const char* body : {R"({"current_time":1000})", R"({"current_time":"1000","login_session_time":4600})"}) {
        SCOPED_TRACE(body);
        // The fake is reset so only this loop's answer applies.
        ASSERT_TRUE(fake().reset());
        ASSERT_GT(fake().respond(SESSION_PATTERN, 200, "application/json", body), 0);
        testsupport::LogCapture failing;
        expectInvalidResponse(putSession(TOKEN)->error);
        EXPECT_FALSE(contains(failing.raw(), "-> failed:"));
    }
}

TEST_F(VellumcrateActivityTest, FeedbackSendsTheTextAndCountsCharacters)
{
    testsupport::LogCapture log;
    auto outcome = feedback("Taro:Hello\nWorld");
    EXPECT_FALSE(outcome->error.has_value());
    // "e" plus a combining accent is two code points and three UTF-8 bytes, yet the log counts it
    // as one character.
    outcome = feedback("e\u0301");
    EXPECT_FALSE(outcome->error.has_value());
    const auto requests = fake().requestLog();
    ASSERT_EQ(requests.size(), 2u);
    // The text travels in the query with ":" and the line feed percent-encoded; feedback sends no
    // Authorization.
    EXPECT_EQ(requests[0].target, "/v1/feedback/send.json?body=Taro%3AHello%0AWorld");
    EXPECT_TRUE(ownHeaders(requests[0]).empty());
    const std::string text = log.raw();
    // "Taro:Hello\nWorld" has sixteen characters, with the line feed counting as one.
    EXPECT_TRUE(contains(text, "vellumcrate-api:feedback length=16\n")) << text;
    EXPECT_TRUE(contains(text, "vellumcrate-api:feedback length=1\n")) << text;
    EXPECT_TRUE(contains(text, "vellumcrate-api:response feedback/send\n")) << text;
    // The answer is logged as its body with the line feed escaped, then a slash and the length.
    EXPECT_TRUE(contains(text, "vellumcrate-api:Taro:Hello\\nWorld/16\n")) << text;
}

TEST_F(VellumcrateActivityTest, FeedbackAnswersAndErrors)
{
    // An answer without a string body is invalid, whether body is missing or a number. Nothing
    // from such an answer is logged.
    for (const char* body : {R"({"length":1})", R"({"body":5})"}) {
        SCOPED_TRACE(body);
        ASSERT_TRUE(fake().reset());
        ASSERT_GT(fake().respond(FEEDBACK_PATTERN, 200, "application/json", body), 0);
        testsupport::LogCapture log;
        expectInvalidResponse(feedback("x")->error);
        const std::string text = log.raw();
        EXPECT_FALSE(contains(text, "-> failed:"));
        EXPECT_FALSE(contains(text, "error response"));
        EXPECT_FALSE(contains(text, "response feedback/send"));
    }

    ASSERT_TRUE(fake().reset());
    ASSERT_GT(fake().respond(FEEDBACK_PATTERN, 200, "application/json", R"({"body":"x"})"), 0);
    testsupport::LogCapture log;
    EXPECT_FALSE(feedback("x")->error.has_value());
    // A body without a length is accepted and logged with length 0.
    EXPECT_TRUE(contains(log.raw(), "vellumcrate-api:x/0\n"));

    ASSERT_TRUE(fake().reset());
    ASSERT_GT(fake().respond(FEEDBACK_PATTERN, 400, "application/json",
                             R"({"errors":[{"code":"5000","msg_en":"e","msg_jp":"j"}]})"),
              0);
    testsupport::LogCapture failing;
    const auto outcome = feedback("x");
    // A 400 answer with an errors list becomes a network error built from the code and the
    // Japanese message.
    EXPECT_EQ(outcome->error, StorageError(StorageError::Code::networkError, "5000: j"));
    const std::string text = failing.raw();
    // The failure is logged at error level as a failed feedback, not as an error response.
    EXPECT_TRUE(contains(text, " e vellumcrate-api:feedback length=1 -> failed:")) << text;
    EXPECT_FALSE(contains(text, "error response"));
}

TEST_F(VellumcrateActivityTest, ACancelWhileTheAnswerIsHeldGivesOneNetworkError)
{
    // Each of the three requests is canceled while the fake holds its answer.
    for (const char* pattern : {NOTIFY_PATTERN, SESSION_PATTERN, FEEDBACK_PATTERN}) {
        SCOPED_TRACE(pattern);
        ASSERT_TRUE(fake().reset());
        // After the reset, the one user is registered again.
        ASSERT_TRUE(fake().setUsers({{{"id", "t@x"}, {"pw", "p"}, {"user", vctest::sampleUser("1")}}}));
        // hold returns a rule number that release uses later.
        const int rule = fake().hold(pattern);
        std::shared_ptr<VellumcrateRequest> request;
        const auto outcome = run<bool>([&](auto completion) {
            const std::string which = pattern;
            // Generic over the three result types: any result maps to true, so one Outcome<bool>
            // covers all of them.
            auto done = [completion](auto result, std::optional<StorageError> error) {
                completion(result ? std::optional<bool>(true) : std::nullopt, error);
            };
            if (which == NOTIFY_PATTERN) {
                auto r = std::make_shared<VellumcratePutNotificationRequest>("acct", TOKEN);
                r->execute("room-1", "download", std::nullopt, std::nullopt, std::nullopt, done);
                request = r;
            } else if (which == SESSION_PATTERN) {
                auto r = std::make_shared<VellumcratePutSessionRequest>("acct");
                r->execute(TOKEN, done);
                request = r;
            } else {
                auto r = std::make_shared<VellumcrateSendFeedbackRequest>("x");
                r->execute([completion](std::optional<StorageError> error) { completion(std::nullopt, error); });
                request = r;
            }
            // Waits until the fake holds the request, so the cancel happens while the request is
            // outstanding.
            EXPECT_TRUE(fake().waitForHeld(1));
            request->cancel();
        });
        // The held answer is released after the cancel, and pumping for 50 ms gives a late answer
        // time to arrive. The completion must still have run only once, with a network error.
        fake().release(rule);
        pumpFor(50ms);
        EXPECT_EQ(outcome->calls, 1);
        ASSERT_TRUE(outcome->error.has_value());
        EXPECT_EQ(outcome->error->code(), StorageError::Code::networkError);
    }
}
