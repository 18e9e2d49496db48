// The request frame against the fake service: addresses, the answer check, completions,
// cancellation and the API base setting.

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "vellumcrate/VellumcrateRequest.h"
#include "VellumcrateTestSupport.h"

using testsupport::pumpFor;
using testsupport::pumpUntil;
using vctest::FakeServiceTest;
using vctest::Outcome;
using namespace std::chrono_literals;

namespace {

// Exercises the shared request base through ProbeRequest, a small subclass that sends one GET to
// the probe path and passes the checked JSON object or the error to its completion. Against the
// fake service it covers query encoding, the rule for the API base setting, the answer check on
// scripted and hand-made responses, error-body parsing and the life of one exchange. startProbe
// records each completion call, its thread and its values in an Outcome; runProbe pumps the main
// loop until the first call arrives. The life tests call startProbe directly so they can look
// between the start and the completion.
constexpr const char* PROBE_PATH = "/probe.json";
constexpr const char* PROBE_PATTERN = "^/v1/probe\\.json$";

// A request of the tests' own: one GET of PROBE_PATH whose JSON object is the result.
class ProbeRequest : public VellumcrateRequest {
public:
    void execute(const Parameters& parameters, Completion<JSON> completion)
    {
        // The handler gets either an error or a JSON object and forwards it to the base completion
        // helpers; the life tests show these deliver on the main thread, after execute has
        // returned.
        startExchange(makeURL(PROBE_PATH, parameters), {},
                      [completion](const std::optional<JSON>& json, const std::optional<StorageError>& error) {
                          if (error)
                              completeWithError(completion, *error);
                          else
                              completeWithResult(completion, *json);
                      });
    }

    // Runs the answer check on a hand-made answer; answers what the handler got.
    std::pair<std::optional<JSON>, std::optional<StorageError>> check(const RestResponse& response)
    {
        std::pair<std::optional<JSON>, std::optional<StorageError>> got;
        int calls = 0;
        // checkResponse calls the handler synchronously here, and the count shows it is called
        // exactly once per response.
        checkResponse(response, [&](const std::optional<JSON>& json, const std::optional<StorageError>& error) {
            ++calls;
            got = {json, error};
        });
        EXPECT_EQ(calls, 1);
        return got;
    }

    bool hasExchange()
    {
        // m_rest holds the running exchange and is read under m_mutex; null means no exchange is
        // open.
        AutoSync lock(m_mutex);
        return m_rest != nullptr;
    }
};

// Starts a probe whose outcome lands in the returned record.
std::shared_ptr<Outcome<JSON>> startProbe(const std::shared_ptr<ProbeRequest>& request,
                                          const VellumcrateRequest::Parameters& parameters = {})
{
    auto outcome = std::make_shared<Outcome<JSON>>();
    request->execute(parameters, [outcome](std::optional<JSON> json, std::optional<StorageError> error) {
        ++outcome->calls;
        // Records whether the completion ran on the main thread, which the life tests require.
        outcome->onMainThread = platform::MainQueue::isMainThread();
        outcome->result = std::move(json);
        outcome->error = std::move(error);
    });
    return outcome;
}

std::shared_ptr<Outcome<JSON>> runProbe(const VellumcrateRequest::Parameters& parameters = {})
{
    auto outcome = startProbe(std::make_shared<ProbeRequest>(), parameters);
    // A false answer from pumpUntil fails the test, but the outcome is still returned, so the
    // caller then sees calls == 0.
    EXPECT_TRUE(pumpUntil([&] { return outcome->calls > 0; }));
    return outcome;
}

std::string errorBody(const std::vector<std::string>& codes)
{
    std::string entries;
    for (const auto& code : codes)
        entries += std::string(entries.empty() ? "" : ",") + R"({"code":")" + code +
                   R"(","msg_en":"english","msg_jp":"日本語"})";
    return R"({"errors":[)" + entries + R"(],"debug_code":"d","debug_func_name":"f"})";
}

// The network-error message built from the substitute error that replaces an unreadable error
// body; it has the same "code: message" shape as "5001: ..." in the rows below.
const std::string SUBSTITUTE_MESSAGE =
    "0000: 無効なエラー応答(The operation couldn't be completed. (JSON.Error error 2.))";

}  // namespace

// ---- addresses ----

class VellumcrateRequestURLTest : public FakeServiceTest {};

TEST_F(VellumcrateRequestURLTest, EncodesEveryPairAndTheFakeDecodesTheSameMap)
{
    struct Row {
        const char* name;
        VellumcrateRequest::Parameters parameters;
        std::string query;
    };
    // Pairs go out in key order, so desc comes before limit and "ID" before "a b" in byte order. A
    // space becomes %20 rather than a plus, and reserved characters and non-ASCII bytes are
    // percent-encoded; letters, digits, "-", "_", "." and "~" pass unchanged.
    const Row rows[] = {
        {"empty map", {}, ""},
        {"space", {{"room", "a b"}}, "room=a%20b"},
        {"reserved", {{"body", "50%+x&y=z"}}, "body=50%25%2Bx%26y%3Dz"},
        {"hiragana", {{"value_jp", "\u3042"}}, "value_jp=%E3%81%82"},
        {"unreserved", {{"v", "A-z_0.9~"}}, "v=A-z_0.9~"},
        {"two pairs", {{"limit", "100"}, {"desc", "1"}}, "desc=1&limit=100"},
        {"id and pw",
         {{"id", "taro+x@example.com"}, {"pw", "a&b=c #+\u00e9%"}},
         "id=taro%2Bx%40example.com&pw=a%26b%3Dc%20%23%2B%C3%A9%25"},
        {"keys", {{"a b", "1"}, {"ID", "@"}}, "ID=%40&a%20b=1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // makeURL puts the query after the API base, which in these tests is the fake's address.
        const std::string expected = fake().apiBase() + PROBE_PATH + (row.query.empty() ? "" : "?" + row.query);
        EXPECT_EQ(VellumcrateRequest::makeURL(PROBE_PATH, row.parameters), expected);

        ASSERT_GT(fake().respond(PROBE_PATTERN, 200, "application/json", "{}"), 0);
        runProbe(row.parameters);
        // takeLog empties the fake's log, so each row sees only its own request even without a
        // reset.
        const auto log = fake().takeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].target, "/v1/probe.json" + (row.query.empty() ? "" : "?" + row.query));
        // The fake decodes the query back into the same map, so encoding and decoding agree on
        // every row.
        const std::map<std::string, std::string> sent(row.parameters.begin(), row.parameters.end());
        EXPECT_EQ(log[0].paramMap(), sent);
    }
}

TEST_F(VellumcrateRequestURLTest, TheBaseAddressSettingTakesOnlyServiceAddresses)
{
    EXPECT_EQ(VellumcrateRequest::apiBaseAddress(), fake().apiBase());

    // Without the setting, the built-in HTTPS base ending in /v1 is used, and each path is
    // appended to it.
    standardUserDefaults().remove(DEFAULTS_KEY_VELLUMCRATEAPIURL);
    const std::string builtIn = VellumcrateRequest::apiBaseAddress();
    EXPECT_EQ(builtIn.rfind("https://", 0), 0u);
    EXPECT_EQ(builtIn.substr(builtIn.size() - 3), "/v1");
    EXPECT_EQ(VellumcrateRequest::makeURL("/auth/put_session.json", {}), builtIn + "/auth/put_session.json");

    // HTTPS is taken for any host, but plain HTTP only for loopback hosts: localhost, any
    // 127.x.x.x address and [::1]. Scheme and host match regardless of letter case.
    for (const char* taken : {"https://example.com/v1", "http://localhost:8080/v1", "http://127.5.6.7/v1",
                              "http://[::1]:9/v1", "HTTP://LOCALHOST/v1"}) {
        standardUserDefaults().set(DEFAULTS_KEY_VELLUMCRATEAPIURL, taken);
        EXPECT_EQ(VellumcrateRequest::apiBaseAddress(), taken);
    }

    const char* refused[] = {"http://example.com/v1", "ftp://127.0.0.1/v1", "http://128.0.0.1/v1", "not an address",
                             "file:///v1"};
    testsupport::LogCapture log;
    for (const char* value : refused) {
        standardUserDefaults().set(DEFAULTS_KEY_VELLUMCRATEAPIURL, value);
        EXPECT_EQ(VellumcrateRequest::apiBaseAddress(), builtIn) << value;
    }
    const auto lines = log.lines();
    // Every read of a refused value logs one warning that names that value.
    ASSERT_EQ(lines.size(), std::size(refused));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, 'w');
        EXPECT_EQ(lines[i].text.rfind("vellumcrate-api:", 0), 0u);
        EXPECT_NE(lines[i].text.find(refused[i]), std::string::npos) << lines[i].text;
    }
}

// ---- the answer check ----

class VellumcrateResponseCheckTest : public FakeServiceTest {};

TEST_F(VellumcrateResponseCheckTest, ScriptedAnswersReachTheHandlerAsOneResultOrOneError)
{
    struct Row {
        const char* name;
        int status;
        std::optional<std::string> contentType;
        std::string body;
        std::optional<StorageError> error;  // none: the object arrives
    };
    const auto network = [](std::string message) { return StorageError(StorageError::Code::networkError, message); };
    const std::string json = "application/json";
    const std::string object = R"({"a":1})";
    // Success needs a status from 200 to 299, a content type of exactly application/json
    // (optionally followed by parameters such as a charset) and a body that is a JSON object. The
    // content type is compared case-sensitively, and a missing one is reported as NULL. In a 4xx
    // error list only the first code counts: 4007 gives invalidSession, 4003 and 4005 give
    // loginFailed, and any other code gives a network error from that code and its msg_jp; an
    // empty list gives an empty message.
    const Row rows[] = {
        {"json object", 200, json, object, std::nullopt},
        {"charset", 200, "application/json; charset=utf-8", object, std::nullopt},
        {"299", 299, json, object, std::nullopt},
        {"text/json", 200, "text/json", object, network("HTTP error (invalid content typetext/json).")},
        {"letter case", 200, "Application/JSON", object, network("HTTP error (invalid content typeApplication/JSON).")},
        {"no content type", 200, std::nullopt, object, network("HTTP error (invalid content typeNULL).")},
        {"array", 200, json, "[1,2]", network(vctest::invalidResponseText())},
        {"no json", 200, json, "nope", network(vctest::invalidResponseText())},
        {"empty body", 200, json, "", network(vctest::invalidResponseText())},
        {"4007", 401, json, errorBody({"4007"}),
         StorageError(StorageError::Code::invalidSession, "api code = 4007")},
        {"4005 then 4003", 400, json, errorBody({"4005", "4003"}),
         StorageError(StorageError::Code::loginFailed, "api code = 4005")},
        {"4003", 400, "application/json; charset=utf-8", errorBody({"4003"}),
         StorageError(StorageError::Code::loginFailed, "api code = 4003")},
        {"no errors", 400, json, R"({"errors":[]})", network("")},
        {"other code", 400, json, errorBody({"5001", "4003"}), network("5001: 日本語")},
        {"errors an object", 400, json, R"({"errors":{"code":"4003","msg_en":"e","msg_jp":"j"}})",
         network(SUBSTITUTE_MESSAGE)},
        {"numeric code", 400, json, R"({"errors":[{"code":4003,"msg_en":"e","msg_jp":"j"}]})",
         network(SUBSTITUTE_MESSAGE)},
        {"empty object", 400, json, "{}", network(SUBSTITUTE_MESSAGE)},
        {"500 html", 500, "text/html", "<html>4007</html>", network("HTTP error (status=500).")},
        {"300", 300, "text/plain", "x", network("HTTP error (status=300).")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Reset clears the previous row's rule, so each row's answer is the only one.
        ASSERT_TRUE(fake().reset());
        ASSERT_GT(fake().respond(PROBE_PATTERN, row.status, row.contentType, row.body), 0);
        const auto outcome = runProbe();
        ASSERT_EQ(outcome->calls, 1);
        EXPECT_EQ(outcome->error, row.error);
        EXPECT_EQ(outcome->result.has_value(), !row.error.has_value());
        if (outcome->result) {
            // The object arrives as sent, with a equal to 1.
            EXPECT_EQ((*outcome->result)["a"].int_(), 1);
        }
    }
}

TEST(VellumcrateResponseCheck, HandMadeAnswersWithoutBodyOrStatus)
{
    struct Row {
        const char* name;
        RestResponse response;
        std::optional<StorageError> error;
    };
    const auto network = [](std::string message) { return StorageError(StorageError::Code::networkError, message); };
    const std::string json = "application/json";
    const QByteArray object = R"({"a":1})";
    const platform::UrlError cancelled{platform::URL_ERROR_CANCELLED, "cancelled"};
    // These rows show the order of checks: a transport error wins over everything, then a status
    // outside 200 to 299, then a missing body, then the content type. So a 404 without a body
    // reports its status, a response with no status passes the status check, and a leading blank
    // makes the content type wrong.
    const Row rows[] = {
        {"no body", {std::nullopt, 200, json, std::nullopt}, network("HTTP error (no response body).")},
        {"no body, no type", {std::nullopt, 200, std::nullopt, std::nullopt}, network("HTTP error (no response body).")},
        {"leading blank", {std::nullopt, 200, " application/json", object},
         network("HTTP error (invalid content type application/json).")},
        {"no status", {std::nullopt, std::nullopt, json, object}, std::nullopt},
        {"transport error wins", {cancelled, 200, json, object}, network("cancelled")},
        {"404 without body", {std::nullopt, 404, json, std::nullopt}, network("HTTP error (status=404).")},
        {"199", {std::nullopt, 199, "text/plain", object}, network("HTTP error (status=199).")},
    };
    auto request = std::make_shared<ProbeRequest>();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // One request object serves every row, since check starts no exchange.
        const auto [result, error] = request->check(row.response);
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(result.has_value(), !row.error.has_value());
    }
}

TEST(VellumcrateResponseCheck, ErrorBodiesReadIntoTheRecord)
{
    // Each entry of the errors array is kept in order, with both messages and both debug fields.
    const auto response = VellumcrateRequest::parseErrorResponse(QByteArray::fromStdString(errorBody({"4005", "9"})));
    ASSERT_EQ(response.errors.size(), 2u);
    EXPECT_EQ(response.errors[1], (VellumcrateRequest::ErrorResponse::Error{"9", "english", "日本語"}));
    EXPECT_EQ(response.debug_code, "d");
    EXPECT_EQ(response.debug_func_name, "f");

    // A non-string debug_code reads as absent instead of failing the parse.
    const auto optionalMissing =
        VellumcrateRequest::parseErrorResponse(R"({"errors":[],"debug_code":5})");
    EXPECT_TRUE(optionalMissing.errors.empty());
    EXPECT_EQ(optionalMissing.debug_code, std::nullopt);

    // A body that is not JSON becomes one substitute error with code 0000, debug_code "0" and
    // debug_func_name "internal", rather than an empty record.
    const auto substitute = VellumcrateRequest::parseErrorResponse("not json");
    ASSERT_EQ(substitute.errors.size(), 1u);
    EXPECT_EQ(substitute.errors[0].code, "0000");
    EXPECT_EQ(substitute.errors[0].msg_en,
              "invalid error response(The operation couldn't be completed. (JSON.Error error 0.)).");
    EXPECT_EQ(substitute.debug_code, "0");
    EXPECT_EQ(substitute.debug_func_name, "internal");
}

// ---- completions and cancellation ----

class VellumcrateRequestLifeTest : public FakeServiceTest {};

TEST_F(VellumcrateRequestLifeTest, CompletesOnceOnTheMainThreadAfterTheStartReturned)
{
    fake().respond(PROBE_PATTERN, 200, "application/json", "{\"a\":1}");
    auto request = std::make_shared<ProbeRequest>();
    std::weak_ptr<ProbeRequest> weak = request;
    const auto outcome = startProbe(request);
    // The completion is never called from inside execute.
    EXPECT_EQ(outcome->calls, 0);
    request.reset();  // the exchange keeps it until its answer is handled
    ASSERT_TRUE(pumpUntil([&] { return outcome->calls > 0; }));
    // Pumping further shows that no second completion arrives.
    pumpFor(100ms);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->onMainThread);
    EXPECT_TRUE(outcome->result.has_value());
    // Once the answer is handled the exchange lets go of the request, so dropping the last outside
    // reference destroys it.
    EXPECT_TRUE(pumpUntil([&] { return weak.expired(); }));
}

TEST_F(VellumcrateRequestLifeTest, AClosedPortOrAClosedConnectionIsANetworkError)
{
    // A connection closed by the fake and a port with nothing listening both end as network
    // errors.
    fake().closeConnection(PROBE_PATTERN);
    auto outcome = runProbe();
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), StorageError::Code::networkError);

    standardUserDefaults().set(DEFAULTS_KEY_VELLUMCRATEAPIURL,
                               "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/v1");
    testsupport::LogCapture log;
    outcome = runProbe();
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), StorageError::Code::networkError);
    EXPECT_TRUE(outcome->onMainThread);
    // completeWithError writes its line before the completion is posted.
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 'd');
    EXPECT_EQ(lines[0].text, "vellumcrate-api:error response (" + outcome->error->description() + ").");
}

TEST_F(VellumcrateRequestLifeTest, CancelWhileTheAnswerIsHeldGivesOneNetworkError)
{
    // hold keeps the request at the fake unanswered until release, so the cancel lands while the
    // exchange is open.
    const int rule = fake().hold(PROBE_PATTERN);
    auto request = std::make_shared<ProbeRequest>();
    std::weak_ptr<ProbeRequest> weak = request;
    const auto outcome = startProbe(request);
    ASSERT_TRUE(fake().waitForHeld(1));
    request->cancel();
    // A second cancel adds nothing; there is still only one completion.
    request->cancel();
    EXPECT_EQ(outcome->calls, 0);  // never from inside cancel
    // The completion for the cancel arrives later through the main loop, as a network error.
    ASSERT_TRUE(pumpUntil([&] { return outcome->calls > 0; }));
    // Releasing the held answer after the cancel adds no second completion, and the request no
    // longer holds an exchange.
    fake().release(rule);
    pumpFor(150ms);
    EXPECT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), StorageError::Code::networkError);
    EXPECT_FALSE(request->hasExchange());
    // A cancel after completion does nothing, and the request is still freed once the test drops
    // it.
    request->cancel();
    request.reset();
    pumpFor(50ms);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(pumpUntil([&] { return weak.expired(); }));
}

TEST_F(VellumcrateRequestLifeTest, CancelBeforeTheStartOrAfterTheAnswerAddsNothing)
{
    fake().respond(PROBE_PATTERN, 200, "application/json", "{\"a\":1}", 1, 0);
    auto request = std::make_shared<ProbeRequest>();
    // A cancel before any exchange has nothing to stop and does not touch the exchange started
    // afterwards.
    request->cancel();
    const auto outcome = startProbe(request);
    ASSERT_TRUE(pumpUntil([&] { return outcome->calls > 0; }));
    // Cancels after the answer was handled neither add a call nor turn the result into an error.
    request->cancel();
    request->cancel();
    pumpFor(100ms);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->result.has_value());
    EXPECT_FALSE(outcome->error.has_value());

    // The same object runs a second exchange once the first has been answered.
    const auto second = startProbe(request);
    ASSERT_TRUE(pumpUntil([&] { return second->calls > 0; }));
    EXPECT_TRUE(second->result.has_value());
    // The log holds both requests, so the second start sent a new request rather than reusing the
    // first answer.
    EXPECT_EQ(fake().requestLog().size(), 2u);
}
