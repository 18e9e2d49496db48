// Logins against the fake service: both kinds, the agreement answer, the one-time login
// address, and what reaches the log.

#include <QByteArray>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/LogCapture.h"
#include "vellumcrate/VellumcrateLoginRequest.h"
#include "VellumcrateTestSupport.h"

using testsupport::pumpFor;
using testsupport::pumpUntil;
using User = VellumcrateRequest::User;
using namespace std::chrono_literals;

namespace {

// Anchored path of the access-key login endpoint, used when a test replaces the fake's own auth
// answer.
constexpr const char* AUTH_PATTERN = "^/v1/share/auth\\.json$";

// Records each address handed to the page opener; onMainThread is ANDed per call, so it stays true
// only if every call ran on the main thread.
struct Opened {
    std::vector<std::string> urls;
    bool onMainThread = true;
};

class VellumcrateLoginTest : public vctest::FakeServiceTest {
protected:
    // Registers four accounts: one logging in by id and password, whose password holds
    // query-reserved characters, a space, a non-ASCII letter and "%"; two by access key, one of
    // them with an empty key; and one flagged for the agreement answer.
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(fake().setUsers({
            {{"id", "taro+x@example.com"}, {"pw", "a&b=c #+\u00e9%"}, {"user", vctest::sampleUser("1")}},
            {{"akey", "AK1"}, {"skey", "s/k+="}, {"user", vctest::sampleUser("2")}},
            {{"akey", ""}, {"skey", "x"}, {"user", vctest::sampleUser("3")}},
            {{"akey", "AGREE"}, {"skey", "s"}, {"agreement", true}, {"user", vctest::sampleUser("4")}},
        }));
        // Captures a copy of the shared pointer instead of this, so the opener only touches the
        // Opened record it was given.
        auto opened = m_opened;
        // The page opener is set through a static call and so outlives the fixture; TearDown
        // clears it so it does not carry into other tests.
        VellumcrateLoginRequest::setPageOpener([opened](const std::string& url) {
            opened->urls.push_back(url);
            opened->onMainThread = opened->onMainThread && platform::MainQueue::isMainThread();
        });
    }
    void TearDown() override { VellumcrateLoginRequest::setPageOpener(nullptr); }

    // Starts a login without pumping the loop, so a test can act, for example cancel, before any
    // answer arrives.
    std::shared_ptr<vctest::Outcome<User>> start(const std::shared_ptr<VellumcrateLoginRequest>& request,
                                                 const std::string& userID, const std::string& password)
    {
        auto outcome = std::make_shared<vctest::Outcome<User>>();
        auto opened = m_opened;
        // The completion also folds in the opener's thread flag, so the single main-thread check
        // in login covers both the page opener and the completion.
        request->execute(userID, password, [outcome, opened](std::optional<User> user, std::optional<StorageError> error) {
            ++outcome->calls;
            outcome->onMainThread = platform::MainQueue::isMainThread();
            outcome->result = std::move(user);
            outcome->error = std::move(error);
            // The page opens before the completion runs.
            outcome->onMainThread = outcome->onMainThread && opened->onMainThread;
        });
        EXPECT_EQ(outcome->calls, 0);
        return outcome;
    }

    // Runs one login on a fresh request for account "acct", then pumps a further 50 ms so a late
    // second completion would still be counted before asserting exactly one.
    std::shared_ptr<vctest::Outcome<User>> login(const std::string& userID, const std::string& password,
                                                 bool forInternal = false)
    {
        auto outcome = start(std::make_shared<VellumcrateLoginRequest>("acct", forInternal), userID, password);
        EXPECT_TRUE(pumpUntil([&] { return outcome->calls > 0; }));
        pumpFor(50ms);
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_TRUE(outcome->onMainThread);
        return outcome;
    }

    // Scripts the answer of "/share/auth.json".
    void scriptAuth(const nlohmann::json& answer)
    {
        // The scripted rule answers the auth path in place of the fake's own logic, with status
        // 200 and the given JSON.
        ASSERT_GT(fake().respond(AUTH_PATTERN, 200, "application/json", answer.dump()), 0);
    }

    const std::vector<std::string>& openedUrls() const { return m_opened->urls; }

private:
    // Shared by the fixture and the opener lambda, so both see the same record.
    std::shared_ptr<Opened> m_opened = std::make_shared<Opened>();
};

// Builds the expected user by running the same parser over the sample user with the given suffix,
// so comparisons do not depend on the record's fields.
User userOf(const std::string& suffix)
{
    return VellumcrateRequest::parseUser(JSON(nlohmann::json{{"user", vctest::sampleUser(suffix)}}.dump()));
}

// The ASSERT only leaves this helper, so the calling test keeps running after a missing error.
void expectError(const vctest::Outcome<User>& outcome, StorageError::Code code, const std::string& message)
{
    EXPECT_FALSE(outcome.result.has_value());
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code(), code);
    EXPECT_EQ(outcome.error->nativeMessage(), message);
}

}  // namespace

TEST_F(VellumcrateLoginTest, BothKindsSendTheCredentialsUnchangedAndDeliverTheRecord)
{
    struct Row {
        const char* userID;
        const char* password;
        const char* path;
        const char* idKey;
        const char* passwordKey;
        const char* suffix;
    };
    // The id-and-password row goes to get_access_key with "id" and "pw"; both key rows, including
    // the empty user ID, go to share/auth with "akey" and "skey".
    const Row rows[] = {
        {"taro+x@example.com", "a&b=c #+\u00e9%", "/v1/auth/get_access_key.json", "id", "pw", "1"},
        {"AK1", "s/k+=", "/v1/share/auth.json", "akey", "skey", "2"},
        {"", "x", "/v1/share/auth.json", "akey", "skey", "3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.userID);
        const auto outcome = login(row.userID, row.password);
        EXPECT_FALSE(outcome->error.has_value()) << outcome->error->description();
        EXPECT_EQ(outcome->result, userOf(row.suffix));

        // log[0] is this row's first request only because takeLog drains the log on each pass.
        const auto log = fake().takeLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].path, row.path);
        // The parameters must equal exactly these two pairs, so no extra parameter is sent and the
        // values come back unchanged after decoding.
        const std::map<std::string, std::string> sent{{row.idKey, row.userID}, {row.passwordKey, row.password}};
        EXPECT_EQ(log[0].paramMap(), sent);
        // No request of any login carries an Authorization header, including follow-up ones.
        for (const auto& record : log)
            EXPECT_FALSE(record.header("Authorization").has_value());
    }
}

// A successful access-key login makes a second request to share/login, carrying only the key the
// auth answer supplied.
TEST_F(VellumcrateLoginTest, TheAccessKeyLoginFetchesTheLoginAddressAsGiven)
{
    const auto outcome = login("AK1", "s/k+=");
    EXPECT_TRUE(outcome->result.has_value());
    const auto log = fake().takeLog();
    ASSERT_EQ(log.size(), 2u);
    ASSERT_EQ(log[1].path, "/v1/share/login");
    // Only the key the service put there, percent-encoded as it gave it.
    ASSERT_EQ(log[1].params.size(), 1u);
    EXPECT_EQ(log[1].params[0].first, "key");
    // The raw query must match Qt's default percent-encoding of the key, so the address is fetched
    // in the encoded form the service gave.
    EXPECT_EQ(log[1].query, "key=" + QByteArray::fromStdString(log[1].params[0].second).toPercentEncoding().toStdString());
    EXPECT_FALSE(log[1].header("Authorization").has_value());

    // A login key is good once: the same address again is an invalid session.
    scriptAuth({{"login_key", log[1].params[0].second},
                {"login_uri", fake().apiBase() + "/share/login"},
                {"login_url", fake().baseUrl() + log[1].target}});
    const auto again = login("AK1", "s/k+=");
    expectError(*again, StorageError::Code::invalidSession, "api code = 4007");
}

TEST_F(VellumcrateLoginTest, ServiceRefusalsAndACancelEndInOneError)
{
    // A wrong password (4005), an unknown user (4003) and a wrong secret key (4005) all map to
    // loginFailed, with the api code kept in the message.
    expectError(*login("taro+x@example.com", "wrong"), StorageError::Code::loginFailed, "api code = 4005");
    expectError(*login("nobody@example.com", "x"), StorageError::Code::loginFailed, "api code = 4003");
    expectError(*login("AK1", "wrong"), StorageError::Code::loginFailed, "api code = 4005");

    // hold returns a rule id; matching requests wait at the fake until that rule is released, and
    // waitForHeld(1) makes sure one has actually arrived before the cancel.
    const int rule = fake().hold("^/v1/auth/get_access_key\\.json$");
    auto request = std::make_shared<VellumcrateLoginRequest>("acct", false);
    const auto outcome = start(request, "taro+x@example.com", "a&b=c #+\u00e9%");
    ASSERT_TRUE(fake().waitForHeld(1));
    // The cancel alone must bring the completion, since pumpUntil here finishes while the answer
    // is still held.
    request->cancel();
    ASSERT_TRUE(pumpUntil([&] { return outcome->calls > 0; }));
    // Releasing the held answer after the cancel, then pumping 100 ms, checks that the late answer
    // does not bring a second completion.
    fake().release(rule);
    pumpFor(100ms);
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_EQ(outcome->error->code(), StorageError::Code::networkError);
}

TEST_F(VellumcrateLoginTest, AnAgreementAnswerOpensThePageOnlyForAUser)
{
    // "akey" null (the fake's own answer) and "akey" a text are both agreement answers.
    auto outcome = login("AGREE", "s", true);
    expectError(*outcome, StorageError::Code::canceled, "");
    EXPECT_TRUE(openedUrls().empty());

    // Without forInternal the page is opened and the login ends with code nothing; the fake's own
    // answer leads to apiBase plus "/share/agreement".
    outcome = login("AGREE", "s");
    expectError(*outcome, StorageError::Code::nothing, "");
    ASSERT_EQ(openedUrls().size(), 1u);
    EXPECT_EQ(openedUrls()[0], fake().apiBase() + "/share/agreement");

    // A scripted "url" takes the place of that default address.
    scriptAuth({{"akey", "AGREE"}, {"url", "https://example.com/agree"}});
    outcome = login("AGREE", "s");
    expectError(*outcome, StorageError::Code::nothing, "");
    ASSERT_EQ(openedUrls().size(), 2u);
    EXPECT_EQ(openedUrls()[1], "https://example.com/agree");

    // "akey" a number is a login answer.
    ASSERT_TRUE(fake().reset());
    ASSERT_GT(fake().respond("^/v1/custom-login$", 200, "application/json",
                             nlohmann::json{{"user", vctest::sampleUser("9")}}.dump()),
              0);
    scriptAuth({{"akey", 1},
                {"login_key", "K"},
                {"login_uri", fake().apiBase() + "/custom-login"},
                {"login_url", fake().apiBase() + "/custom-login"}});
    // The login follows login_url to the custom path and returns user 9, and the page count stays
    // at two, so no page opens for a login answer.
    outcome = login("AK9", "s");
    EXPECT_EQ(outcome->result, userOf("9"));
    EXPECT_EQ(openedUrls().size(), 2u);
}

TEST_F(VellumcrateLoginTest, NoPageOpensAndNoRequestLeavesForAnUnsafeAddress)
{
    // Each of these agreement addresses is either not http(s) or not an address at all; every one
    // ends in the invalid-response error with a failure line, and none reaches the opener.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "x-custom:open", "no address"}) {
        SCOPED_TRACE(url);
        ASSERT_TRUE(fake().reset());
        scriptAuth({{"akey", nullptr}, {"url", url}});
        testsupport::LogCapture log;
        expectError(*login("AGREE", "s"), StorageError::Code::networkError, vctest::invalidResponseText());
        EXPECT_NE(log.raw().find("vellumcrate-api:acct auth AGREE -> failed:"), std::string::npos);
    }
    EXPECT_TRUE(openedUrls().empty());

    // Login addresses with another scheme on the fake's own port, another host, or no address at
    // all: the login fails and the log still holds only the auth request.
    for (const std::string& url : {std::string("ftp://127.0.0.1:") + std::to_string(fake().port()) + "/v1/share/login",
                                  std::string("http://example.com/v1/share/login?key=K"), std::string("no address")}) {
        SCOPED_TRACE(url);
        ASSERT_TRUE(fake().reset());
        scriptAuth({{"login_key", "K"}, {"login_uri", "x"}, {"login_url", url}});
        expectError(*login("AK1", "s/k+="), StorageError::Code::networkError, vctest::invalidResponseText());
        EXPECT_EQ(fake().requestLog().size(), 1u);
    }

    // Each login member must be a text, even the one that only serves the log.
    ASSERT_TRUE(fake().reset());
    // This answer has no login_uri at all.
    scriptAuth({{"login_key", "K"}, {"login_url", fake().apiBase() + "/share/login?key=K"}});
    expectError(*login("AK1", "s/k+="), StorageError::Code::networkError, vctest::invalidResponseText());
    EXPECT_EQ(fake().requestLog().size(), 1u);
}

TEST_F(VellumcrateLoginTest, AnAnswerWithoutAUserIsAnInvalidResponseWithoutAFailureLine)
{
    // An answer with an empty errors array and no user is treated as invalid, not as a service
    // refusal, so no failure line is written.
    ASSERT_GT(fake().respond("^/v1/auth/get_access_key\\.json$", 200, "application/json", R"({"errors":[]})"), 0);
    testsupport::LogCapture log;
    expectError(*login("taro+x@example.com", "pw"), StorageError::Code::networkError, vctest::invalidResponseText());
    EXPECT_EQ(log.raw().find("-> failed:"), std::string::npos);
}

TEST_F(VellumcrateLoginTest, TheLogNeverHoldsASecret)
{
    testsupport::LogCapture log;
    login("taro+x@example.com", "a&b=c #+\u00e9%");
    login("taro+x@example.com", "wrong-pw");
    login("AK1", "s/k+=");
    login("AK1", "wrong-sk");
    const auto requests = fake().requestLog();
    // Five requests: two id logins with one each, the good key login with auth plus share/login,
    // and the wrong-key login with one; index 3 is the share/login request.
    ASSERT_EQ(requests.size(), 5u);
    const std::string loginKey = requests[3].params.at(0).second;
    // With eight or more characters the masked form keeps only half, so finding the masked form
    // but not the whole key in the log means something.
    ASSERT_GE(loginKey.size(), 8u);

    const std::string text = log.raw();
    EXPECT_NE(text.find("vellumcrate-api:acct get access key taro+x@example.com\n"), std::string::npos) << text;
    // Passwords and secret keys are logged as "%2A ...", the percent-encoded asterisk, in place of
    // their values.
    EXPECT_NE(text.find("pw=%2A ..."), std::string::npos) << text;
    EXPECT_NE(text.find("skey=%2A ..."), std::string::npos) << text;
    EXPECT_NE(text.find("vellumcrate-api:acct auth AK1 -> get access key\n"), std::string::npos) << text;
    EXPECT_NE(text.find("vellumcrate-api:response user"), std::string::npos) << text;
    EXPECT_NE(text.find(VellumcrateLoginRequest::maskedKey(loginKey)), std::string::npos) << text;
    // Each secret is searched raw and in two percent-encoded forms, Qt's default and one that also
    // encodes "~", so no encoding of it may appear in the log.
    for (const std::string& secret : {std::string("a&b=c #+\u00e9%"), std::string("wrong-pw"), std::string("s/k+="),
                                     std::string("wrong-sk"), std::string("TOKEN-secret-1"),
                                     std::string("TOKEN-secret-2"), std::string("S3-secret-1"),
                                     std::string("S3-secret-2"), loginKey}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(text.find(secret), std::string::npos);
        EXPECT_EQ(text.find(QByteArray::fromStdString(secret).toPercentEncoding().toStdString()), std::string::npos);
        EXPECT_EQ(text.find(QByteArray::fromStdString(secret).toPercentEncoding("", "~").toStdString()),
                  std::string::npos);
    }
}

TEST(VellumcrateLoginKey, TheMaskShowsHalfTheCharacters)
{
    const std::pair<const char*, const char*> rows[] = {
        {"abcdef", "abc*"}, {"abcde", "ab*"}, {"a", "*"}, {"", "*"},
        {"\u3042\u3044\u3046\u3048", "\u3042\u3044*"}, {"e\u0301xyz", "e\u0301x*"},
    };
    for (const auto& [key, masked] : rows)
        EXPECT_EQ(VellumcrateLoginRequest::maskedKey(key), masked) << key;

    // Every occurrence of the key in the address is masked, in path or query, including its
    // percent-encoded form (%2B for "+") and "+" for a space; an empty key leaves the address as
    // it is.
    EXPECT_EQ(VellumcrateLoginRequest::maskKey("https://h/l?key=ab%2Bcd&x=1", "ab+cd"), "https://h/l?key=ab*&x=1");
    EXPECT_EQ(VellumcrateLoginRequest::maskKey("https://h/abcd/l?k=abcd", "abcd"), "https://h/ab*/l?k=ab*");
    EXPECT_EQ(VellumcrateLoginRequest::maskKey("https://h/l?k=a+b#f", "a b"), "https://h/l?k=a*#f");
    EXPECT_EQ(VellumcrateLoginRequest::maskKey("https://h/l?k=v", ""), "https://h/l?k=v");
}
