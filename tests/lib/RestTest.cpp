/*
 * Tests the Rest HTTP client against a loopback server that answers each request through a
 * handler, checking what the completion receives, what goes out on the wire, failures,
 * cancellation and download progress. Each request is sent from a fresh shared Rest, and the test
 * pumps the main loop until an answer arrives. It then drops its own reference and pumps until a
 * weak pointer shows the Rest is gone. Answers gathers every response under a mutex, because
 * completions may run off the main thread, and it notes whether any of them ran on the main
 * thread.
 */
#include "lib/Rest.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/Dispatch.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

using testsupport::LoopbackHttpServer;
using testsupport::pumpUntil;
using namespace std::chrono_literals;

namespace {

// Upper bound for every pumpUntil wait, so a missing answer ends as a failed assertion instead of
// a hung test.
constexpr auto WAIT = 60s;

// Everything the completion saw, and how often it ran.
struct Answers {
    // Guards both data fields, since the completion runs on whatever thread the session calls it
    // from while the test thread reads count().
    std::mutex mutex;
    std::vector<RestResponse> responses;
    // Combined with |= so that a single call on the main thread is enough to leave it true for
    // good.
    bool onMainThread = false;

    // The closure captures this, so the Answers must outlive every call; requestAndSettle and the
    // cancel test wait for the Rest to expire before the Answers goes out of scope.
    Rest::Completion completion()
    {
        return [this](const RestResponse& response) {
            std::lock_guard lock(mutex);
            responses.push_back(response);
            onMainThread |= platform::MainQueue::isMainThread();
        };
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return responses.size();
    }
};

// Sends one request and drops the owner's reference once answered; returns when the
// session has let the Rest go, so no completion can follow.
void requestAndSettle(Answers& answers, const std::string& method, const std::string& url,
                      const std::map<std::string, std::string>& headers = {},
                      const std::optional<QByteArray>& body = std::nullopt, double* progress = nullptr)
{
    auto rest = std::make_shared<Rest>();
    std::weak_ptr<Rest> watched = rest;
    rest->request(method, url, headers, body, answers.completion());
    // An ASSERT in this helper returns only from the helper, so each caller checks the count again
    // itself.
    ASSERT_TRUE(rest->session());
    ASSERT_TRUE(pumpUntil([&] { return answers.count() > 0; }, WAIT));
    // Progress is read while the Rest is still held, because it is reset just below.
    if (progress)
        *progress = rest->progress();
    // Dropping the last outside reference leaves the session's hold as the only thing keeping the
    // Rest alive.
    rest.reset();
    // Once the weak pointer expires, the session has let the Rest go, so any second completion
    // would already have shown up in answers.
    ASSERT_TRUE(pumpUntil([&] { return watched.expired(); }, WAIT));
}

}  // namespace

TEST(Rest, HandsOverStatusContentTypeAndBodyOffTheMainThread)
{
    // The same JSON body goes with every status, so the body check can use one expected string.
    const std::string json = R"({"error":{"code":404,"message":"not found"}})";
    const struct {
        std::string name;
        std::string path;
        std::optional<std::string> expectedType;
        std::int64_t status;
    } cases[] = {
        {"lower-case field name", "/lower", "application/json", 404},
        {"upper-case field name", "/upper", "application/json", 404},
        {"no content type", "/none", std::nullopt, 200},
    };
    // The upper-case route checks that the content type is found whatever the case of the field
    // name, and the third route sends no type at all.
    LoopbackHttpServer server([&](LoopbackHttpServer::Exchange& exchange) {
        const auto& path = exchange.request.target;
        if (path == "/lower")
            exchange.send(LoopbackHttpServer::response(404, {{"content-type", "application/json"}}, json));
        else if (path == "/upper")
            exchange.send(LoopbackHttpServer::response(404, {{"CONTENT-TYPE", "application/json"}}, json));
        else
            exchange.send(LoopbackHttpServer::response(200, {}, json));
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answers answers;
        requestAndSettle(answers, "GET", server.url(c.path));
        // Exactly one completion per request, and a 404 still counts as an HTTP answer, not as an
        // error.
        ASSERT_EQ(answers.count(), 1u);
        const auto& response = answers.responses[0];
        EXPECT_FALSE(response.error);
        EXPECT_EQ(response.httpStatus, c.status);
        EXPECT_EQ(response.contentType, c.expectedType);
        ASSERT_TRUE(response.body);
        EXPECT_EQ(response.body->toStdString(), json);
        // Completions are expected off the main thread, so a caller must dispatch any UI work
        // itself.
        EXPECT_FALSE(answers.onMainThread);
    }
}

TEST(Rest, SendsTheMethodAndTheHeaderFieldsAsGiven)
{
    const struct {
        std::string method;
        std::map<std::string, std::string> headers;
        std::optional<QByteArray> body;
        // Sorted names the server saw: Host is always added, Content-Length appears only when a
        // body is sent, and a field with an empty value such as X-Empty is still sent.
        std::vector<std::string> expectedNames;
    } cases[] = {
        {"GET", {}, std::nullopt, {"Host"}},
        {"GET", {{"Authorization", "Bearer token"}, {"X-Empty", ""}}, std::nullopt, {"Authorization", "Host", "X-Empty"}},
        {"POST", {{"Content-Type", "application/json"}}, QByteArray(R"({"a":1})"), {"Content-Length", "Content-Type", "Host"}},
        {"DELETE", {{"Authorization", "x"}}, std::nullopt, {"Authorization", "Host"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " with " + std::to_string(c.headers.size()) + " fields");
        // A new server for each case, so requests() holds only that case's single request.
        LoopbackHttpServer server([](LoopbackHttpServer::Exchange& exchange) {
            exchange.send(LoopbackHttpServer::response(200, {}, "{}"));
        });
        Answers answers;
        // The escaped slash in the query must reach the server unchanged, with no decoding or
        // re-encoding of the target.
        requestAndSettle(answers, c.method, server.url("/api/v1/session?token=a%2Fb"), c.headers, c.body);
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto& seen = requests[0];
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.target, "/api/v1/session?token=a%2Fb");
        auto names = seen.headerNames();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expectedNames) << seen.head;
        for (const auto& [name, value] : c.headers)
            EXPECT_EQ(seen.header(name), value) << name;
        // With no body the server sees an empty body, not a missing one.
        EXPECT_EQ(seen.body, c.body ? c.body->toStdString() : "");
    }
}

TEST(Rest, FailuresGiveExactlyOneErrorAlone)
{
    const struct {
        std::string name;
        std::string url;
        int code;
    } cases[] = {
        {"closed port", "http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()) + "/",
         platform::URL_ERROR_CANNOT_CONNECT_TO_HOST},
        {"no url", "::not a url::", platform::URL_ERROR_BAD_URL},
    };
    // Neither URL ever reaches a server: one has nothing listening on its port, and the other
    // cannot be parsed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answers answers;
        requestAndSettle(answers, "GET", c.url);
        ASSERT_EQ(answers.count(), 1u);
        const auto& response = answers.responses[0];
        ASSERT_TRUE(response.error);
        EXPECT_EQ(response.error->code, c.code);
        // On failure the error comes alone, with status, content type and body all empty.
        EXPECT_FALSE(response.httpStatus);
        EXPECT_FALSE(response.contentType);
        EXPECT_FALSE(response.body);
    }
}

TEST(Rest, CancelWhileTheServerStallsGivesOneCancellation)
{
    // The true case calls invalidateAndCancel on another thread while that thread holds the lock
    // the completion takes, so a completion run inside the cancel call on that thread would block
    // on the lock.
    for (const bool fromAnotherThreadUnderLock : {false, true}) {
        SCOPED_TRACE(fromAnotherThreadUnderLock ? "another thread, owner's lock held" : "caller's thread");
        LoopbackHttpServer server([](LoopbackHttpServer::Exchange& exchange) {
            exchange.waitForRelease();
            exchange.send(LoopbackHttpServer::response(200, {}, "late"));
        });
        // The owner's lock, which its completion takes, as the service requests do.
        std::mutex ownerLock;
        Answers answers;
        auto rest = std::make_shared<Rest>();
        std::weak_ptr<Rest> watched = rest;
        auto record = answers.completion();
        // The completion takes ownerLock before it records anything, as an owner guarding its own
        // state would.
        rest->request("GET", server.url("/stall"), {}, std::nullopt, [&, record](const RestResponse& response) {
            std::lock_guard lock(ownerLock);
            record(response);
        });
        // Waiting until the server has the request makes the cancel hit a transfer in flight, not
        // one that has not started.
        ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }, WAIT));

        if (fromAnotherThreadUnderLock) {
            // Starts at a value the count can never reach, so an unchanged sentinel shows the
            // thread body never ran.
            std::size_t countWhileHeld = 99;
            std::thread owner([&] {
                std::lock_guard lock(ownerLock);
                rest->session()->invalidateAndCancel();
                countWhileHeld = answers.count();
            });
            owner.join();
            // Zero here means the cancellation completion had not run while the lock was held, so
            // it is delivered later and apart from the cancel call.
            EXPECT_EQ(countWhileHeld, 0u);
        } else {
            rest->session()->invalidateAndCancel();
        }
        ASSERT_TRUE(pumpUntil([&] { return answers.count() > 0; }, WAIT));
        // The server is released only after the Rest is gone, so the late "late" reply has nothing
        // left to complete.
        rest.reset();
        ASSERT_TRUE(pumpUntil([&] { return watched.expired(); }, WAIT));
        server.release();

        // Still one answer after the release, meaning the stalled reply never produced a second
        // completion.
        ASSERT_EQ(answers.count(), 1u);
        const auto& response = answers.responses[0];
        ASSERT_TRUE(response.error);
        EXPECT_EQ(response.error->code, platform::URL_ERROR_CANCELLED);
        EXPECT_FALSE(response.body);
    }
}

TEST(Rest, ProgressFollowsTheAnnouncedSize)
{
    // 200000 bytes, large enough to come in more than one read.
    const std::string body(200000, 'p');
    LoopbackHttpServer server([&](LoopbackHttpServer::Exchange& exchange) {
        // This route writes a raw head with no length field and closes the connection to mark the
        // end, so the client cannot know the total size.
        if (exchange.request.target == "/unsized") {
            exchange.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
            exchange.close();
        } else {
            exchange.send(LoopbackHttpServer::response(200, {}, body));
        }
    });
    // Unsized transfers report 0.0 even when complete; the response() route ends at 100.0.
    const struct {
        std::string path;
        double expected;
    } cases[] = {{"/unsized", 0.0}, {"/sized", 100.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Answers answers;
        // Starts at -1 so a progress that was never written cannot pass for either expected value.
        double progress = -1;
        requestAndSettle(answers, "GET", server.url(c.path), {}, std::nullopt, &progress);
        EXPECT_EQ(progress, c.expected);
        ASSERT_EQ(answers.count(), 1u);
        EXPECT_EQ(answers.responses[0].body->size(), static_cast<qsizetype>(body.size()));
    }
}
