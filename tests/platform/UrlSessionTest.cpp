#include "platform/UrlSession.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

using namespace platform;
using testsupport::LoopbackHttpServer;
using testsupport::pumpUntil;
using namespace std::chrono_literals;

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr auto WAIT = 60s;

// Records every callback in order; hooks let a test act inside a callback.
class RecordingDelegate : public UrlSessionDelegate {
public:
    UrlResponseDisposition didReceiveResponse(UrlSession&, UrlSessionTask&, const UrlResponse& response) override
    {
        std::lock_guard lock(mutex);
        events.push_back("head " + std::to_string(response.statusCode));
        head = response;
        return UrlResponseDisposition::allow;
    }
    void didReceiveData(UrlSession& session, UrlSessionTask& task, const std::vector<std::uint8_t>& data) override
    {
        {
            std::lock_guard lock(mutex);
            if (events.empty() || events.back() != "data")
                events.push_back("data");
            body.append(data.begin(), data.end());
            ++chunks;
        }
        if (onData)
            onData(session, task, data);
    }
    void didSendBodyData(UrlSession&, UrlSessionTask&, std::int64_t, std::int64_t total, std::int64_t expected) override
    {
        std::lock_guard lock(mutex);
        uploadTotals.push_back(total);
        uploadExpected = expected;
    }
    void didWriteData(UrlSession&, UrlSessionTask&, std::int64_t, std::int64_t total, std::int64_t expected) override
    {
        std::lock_guard lock(mutex);
        downloadTotals.push_back(total);
        downloadExpected = expected;
    }
    void didFinishDownloading(UrlSession&, UrlSessionTask&, const std::filesystem::path& location) override
    {
        std::ifstream in(location, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::lock_guard lock(mutex);
        events.push_back("finished download");
        downloadedFile = location;
        body = content;
    }
    void didComplete(UrlSession&, UrlSessionTask&, const std::optional<UrlError>& e) override
    {
        if (onComplete)
            onComplete();
        std::lock_guard lock(mutex);
        events.push_back("complete");
        error = e;
        ++completions;
        completedOnMain = MainQueue::isMainThread();
    }
    void didBecomeInvalid(UrlSession&) override
    {
        std::lock_guard lock(mutex);
        events.push_back("invalid");
        invalid = true;
    }

    int completionCount()
    {
        std::lock_guard lock(mutex);
        return completions;
    }
    bool isInvalid()
    {
        std::lock_guard lock(mutex);
        return invalid;
    }

    std::function<void(UrlSession&, UrlSessionTask&, const std::vector<std::uint8_t>&)> onData;
    std::function<void()> onComplete;

    std::mutex mutex;
    std::vector<std::string> events;
    std::optional<UrlResponse> head;
    std::string body;
    int chunks = 0;
    std::vector<std::int64_t> uploadTotals, downloadTotals;
    std::int64_t uploadExpected = 0, downloadExpected = 0;
    std::filesystem::path downloadedFile;
    std::optional<UrlError> error;
    int completions = 0;
    bool completedOnMain = true;
    bool invalid = false;
};

struct Run {
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<UrlSession> session;
    std::shared_ptr<UrlSessionTask> task;
};

// Starts one task in its own session, which ends itself once the task is over.
Run start(UrlRequest request, UrlSessionTask::Kind kind = UrlSessionTask::Kind::data,
          UrlSessionConfiguration configuration = {}, std::shared_ptr<RecordingDelegate> delegate = nullptr)
{
    Run run;
    if (delegate)
        run.delegate = delegate;
    run.session = UrlSession::make(run.delegate, configuration);
    run.task = kind == UrlSessionTask::Kind::data ? run.session->dataTask(std::move(request))
                                                  : run.session->downloadTask(std::move(request));
    run.task->resume();
    run.session->finishTasksAndInvalidate();
    return run;
}

// Waits until the session has let its delegate go: no callback can follow.
void waitUntilInvalid(Run& run)
{
    ASSERT_TRUE(pumpUntil([&] { return run.delegate->isInvalid(); }, WAIT));
}

std::vector<std::uint8_t> bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

char patternByte(std::uint64_t offset)
{
    return static_cast<char>((offset * 131 + offset / 4093) & 0xff);
}

}  // namespace

TEST(UrlSession, CanonicalHeaderNames)
{
    const struct {
        std::string_view given, expected;
    } cases[] = {
        {"etag", "Etag"},
        {"ETag", "Etag"},
        {"content-type", "Content-Type"},
        {"CONTENT-LENGTH", "Content-Length"},
        {"x-amz-request-id", "X-Amz-Request-Id"},
        {"www-authenticate", "Www-Authenticate"},
        {"a--b", "A--B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canonicalHeaderName(c.given), c.expected) << c.given;
}

TEST(UrlSession, DeliversTheFinalHeadThenTheBodyThenOneCompletion)
{
    LoopbackHttpServer server([](LoopbackHttpServer::Exchange& exchange) {
        if (exchange.request.target == "/start") {
            exchange.send("HTTP/1.1 100 Continue\r\n\r\n");
            exchange.send(LoopbackHttpServer::response(302, {{"Location", "/final"}}, "redirect body"));
            return;
        }
        exchange.send("HTTP/1.1 100 Continue\r\n\r\n");
        exchange.send(LoopbackHttpServer::response(
            200, {{"etag", "\"abc\""}, {"x-amz-meta-a", "1"}, {"X-AMZ-META-A", "2"}, {"content-type", "text/plain"}},
            "the body"));
    });
    auto run = start({"GET", server.url("/start"), {}, std::nullopt});
    waitUntilInvalid(run);

    auto& d = *run.delegate;
    EXPECT_EQ(d.events, (std::vector<std::string>{"head 200", "data", "complete", "invalid"}));
    EXPECT_EQ(d.body, "the body");
    EXPECT_FALSE(d.error);
    EXPECT_FALSE(d.completedOnMain);
    ASSERT_TRUE(d.head);
    EXPECT_EQ(d.head->url, server.url("/final"));
    EXPECT_EQ(d.head->headers, (std::map<std::string, std::string>{{"Etag", "\"abc\""},
                                                                     {"X-Amz-Meta-A", "1, 2"},
                                                                     {"Content-Type", "text/plain"},
                                                                     {"Content-Length", "8"}}));
    EXPECT_EQ(d.head->value("content-TYPE"), "text/plain");
    EXPECT_EQ(d.head->expectedContentLength, 8);
    EXPECT_EQ(run.task->state(), UrlSessionTask::State::completed);
    EXPECT_EQ(run.task->response()->statusCode, 200);
}

TEST(UrlSession, SendsTheRequestExactlyAsGiven)
{
    const struct {
        std::string name;
        UrlRequest request;
        std::string path;
        std::vector<std::string> expectedNames;
        std::vector<std::pair<std::string, std::string>> expectedValues;
    } cases[] = {
        {"get without fields", {"GET", "", {}, std::nullopt}, "/bucket/a/../b%2Fc?list-type=2&prefix=a%20b",
         {"Host"}, {}},
        {"put with body",
         {"PUT", "", {{"x-amz-date", "20260101T000000Z"}, {"X-Empty", ""}, {"Content-Length", "999"}}, bytes("hello")},
         "/bucket/key/../other%2Fkey",
         {"Host", "x-amz-date", "X-Empty", "Content-Length"},
         {{"X-Empty", ""}, {"Content-Length", "5"}}},
        {"bodiless put", {"PUT", "", {}, std::nullopt}, "/b/k", {"Host", "Content-Length"}, {{"Content-Length", "0"}}},
        {"bodiless post", {"POST", "", {{"Authorization", "AWS4 x"}}, std::nullopt}, "/b?delete",
         {"Host", "Authorization", "Content-Length"}, {{"Content-Length", "0"}, {"Authorization", "AWS4 x"}}},
        {"post with content type", {"POST", "", {{"Content-Type", "application/xml"}}, bytes("<a/>")}, "/b?uploads",
         {"Host", "Content-Type", "Content-Length"}, {{"Content-Type", "application/xml"}}},
        {"delete", {"DELETE", "", {{"Accept", "*/*"}}, std::nullopt}, "/b/k", {"Host", "Accept"}, {}},
        {"caller's host", {"GET", "", {{"Host", "bucket.example.com"}}, std::nullopt}, "/k", {"Host"},
         {{"Host", "bucket.example.com"}}},
        {"head", {"HEAD", "", {}, std::nullopt}, "/b/k", {"Host"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server([](LoopbackHttpServer::Exchange& exchange) {
            if (exchange.request.method == "HEAD")
                exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");  // a size, and no body
            else
                exchange.send(LoopbackHttpServer::response(200, {}, ""));
        });
        UrlRequest request = c.request;
        request.url = server.url(c.path);
        auto run = start(request);
        waitUntilInvalid(run);
        EXPECT_FALSE(run.delegate->error);
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto& seen = requests[0];
        EXPECT_EQ(seen.method, c.request.method);
        EXPECT_EQ(seen.target, c.path);
        auto names = seen.headerNames();
        auto expectedNames = c.expectedNames;
        std::sort(names.begin(), names.end());
        std::sort(expectedNames.begin(), expectedNames.end());
        EXPECT_EQ(names, expectedNames) << seen.head;
        for (const auto& [name, value] : c.expectedValues)
            EXPECT_EQ(seen.header(name), value) << name;
        if (c.request.body) {
            EXPECT_EQ(seen.body, std::string(c.request.body->begin(), c.request.body->end()));
        }
    }
}

TEST(UrlSession, FollowsRedirectsLikeThePlatform)
{
    LoopbackHttpServer other([](LoopbackHttpServer::Exchange& exchange) {
        exchange.send(LoopbackHttpServer::response(200, {}, "elsewhere"));
    });
    const struct {
        std::string name;
        int status;
        std::string method;
        std::string location;
        std::string expectedMethod;
        bool expectBody;
        bool expectAuthorization;
    } cases[] = {
        {"307 keeps post and body", 307, "POST", "/next", "POST", true, true},
        {"308 keeps put and body", 308, "PUT", "/next", "PUT", true, true},
        {"303 turns into get", 303, "PUT", "/next", "GET", false, true},
        {"302 after post turns into get", 302, "POST", "/next", "GET", false, true},
        {"no credentials to another host", 307, "PUT", "http://localhost:" + std::to_string(other.port()) + "/next",
         "PUT", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server([&](LoopbackHttpServer::Exchange& exchange) {
            if (exchange.request.target == "/start")
                exchange.send(LoopbackHttpServer::response(c.status, {{"Location", c.location}}, ""));
            else
                exchange.send(LoopbackHttpServer::response(200, {}, "done"));
        });
        auto run = start({c.method, server.url("/start"), {{"Authorization", "secret"}}, bytes("payload")});
        waitUntilInvalid(run);
        EXPECT_FALSE(run.delegate->error);
        EXPECT_EQ(run.delegate->head->statusCode, 200);
        auto seen = server.requests();
        const bool sameHost = c.location.front() == '/';
        if (!sameHost) {
            auto elsewhere = other.requests();
            ASSERT_FALSE(elsewhere.empty());
            seen.push_back(elsewhere.back());
        }
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].method, c.expectedMethod);
        EXPECT_EQ(seen[1].body, c.expectBody ? "payload" : "");
        EXPECT_EQ(seen[1].header("Authorization").has_value(), c.expectAuthorization);
    }
}

TEST(UrlSession, FailuresCompleteOnceWithADistinctError)
{
    LoopbackHttpServer stalling([](LoopbackHttpServer::Exchange& exchange) {
        if (exchange.request.target == "/loop")
            exchange.send(LoopbackHttpServer::response(302, {{"Location", "/loop"}}, ""));
        else
            exchange.waitForRelease();
    });
    const struct {
        std::string name;
        UrlRequest request;
        int code;
        bool serverSeesRequest;
    } cases[] = {
        {"closed port", {"GET", "http://127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()) + "/", {}, {}},
         URL_ERROR_CANNOT_CONNECT_TO_HOST, false},
        {"no url", {"GET", "not a url at all", {}, {}}, URL_ERROR_BAD_URL, false},
        {"empty url", {"GET", "", {}, {}}, URL_ERROR_BAD_URL, false},
        {"other scheme", {"GET", "ftp://127.0.0.1/file", {}, {}}, URL_ERROR_UNSUPPORTED_URL, false},
        {"stalled server", {"GET", stalling.url("/slow"), {}, {}}, URL_ERROR_TIMED_OUT, true},
        {"endless redirects", {"GET", stalling.url("/loop"), {}, {}}, URL_ERROR_HTTP_TOO_MANY_REDIRECTS, true},
        {"line break in a field", {"GET", stalling.url("/x"), {{"X-A", "1\r\nX-Injected: 2"}}, {}}, URL_ERROR_UNKNOWN,
         false},
    };
    UrlSessionConfiguration quick;
    quick.idleTimeout = 1s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = stalling.requestCount();
        auto run = start(c.request, UrlSessionTask::Kind::data, quick);
        waitUntilInvalid(run);
        EXPECT_EQ(run.delegate->completions, 1);
        ASSERT_TRUE(run.delegate->error);
        EXPECT_EQ(run.delegate->error->code, c.code) << run.delegate->error->description;
        EXPECT_FALSE(run.delegate->error->description.empty());
        EXPECT_EQ(run.delegate->error->isTimedOut(), c.code == URL_ERROR_TIMED_OUT);
        EXPECT_EQ(stalling.requestCount() > before, c.serverSeesRequest);
    }
}

TEST(UrlSession, CancelEndsTheTaskOnceWithTheCancellationCode)
{
    LoopbackHttpServer server([](LoopbackHttpServer::Exchange& exchange) {
        if (exchange.request.target == "/stall") {
            exchange.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nfirst");
            exchange.waitForRelease();
            exchange.send(std::string(100000 - 5, 'x'));
            return;
        }
        exchange.send(LoopbackHttpServer::response(200, {}, "quick"));
    });

    // Cancelled before it starts.
    {
        std::mutex ownerLock;
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->onComplete = [&] { std::lock_guard lock(ownerLock); };
        auto session = UrlSession::make(delegate);
        auto task = session->dataTask({"GET", server.url("/quick"), {}, {}});
        {
            std::lock_guard lock(ownerLock);
            task->cancel();
            task->resume();
            task->cancel();
            session->finishTasksAndInvalidate();
            EXPECT_EQ(delegate->completionCount(), 0);  // never synchronously
        }
        ASSERT_TRUE(pumpUntil([&] { return delegate->isInvalid(); }, WAIT));
        EXPECT_EQ(delegate->events, (std::vector<std::string>{"complete", "invalid"}));
        EXPECT_EQ(delegate->error->code, URL_ERROR_CANCELLED);
    }
    // Cancelled inside a data callback: nothing more arrives.
    {
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->onData = [&server](UrlSession& session, UrlSessionTask&, const std::vector<std::uint8_t>&) {
            session.invalidateAndCancel();
            server.release();
        };
        auto run = start({"GET", server.url("/stall"), {}, {}}, UrlSessionTask::Kind::data, {}, delegate);
        waitUntilInvalid(run);
        EXPECT_EQ(delegate->events, (std::vector<std::string>{"head 200", "data", "complete", "invalid"}));
        EXPECT_EQ(delegate->chunks, 1);
        EXPECT_EQ(delegate->error->code, URL_ERROR_CANCELLED);
    }
    // Cancelled after completion: nothing changes.
    {
        auto run = start({"GET", server.url("/quick"), {}, {}});
        waitUntilInvalid(run);
        run.task->cancel();
        run.session->invalidateAndCancel();
        EXPECT_EQ(run.delegate->completionCount(), 1);
        EXPECT_FALSE(run.delegate->error);
        EXPECT_EQ(run.delegate->body, "quick");
    }
}

TEST(UrlSession, CancelFromAnotherThreadHoldingALockTheCompletionTakes)
{
    LoopbackHttpServer server([](LoopbackHttpServer::Exchange& exchange) { exchange.waitForRelease(); });
    std::mutex ownerLock;
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->onComplete = [&] { std::lock_guard lock(ownerLock); };
    auto run = start({"GET", server.url("/stall"), {}, {}}, UrlSessionTask::Kind::data, {}, delegate);
    ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }, WAIT));

    int completionsWhileHeld = -1;
    std::thread canceller([&] {
        std::lock_guard lock(ownerLock);
        run.session->invalidateAndCancel();
        run.task->cancel();
        completionsWhileHeld = delegate->completionCount();
    });
    canceller.join();
    EXPECT_EQ(completionsWhileHeld, 0);
    waitUntilInvalid(run);
    server.release();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"complete", "invalid"}));
    EXPECT_EQ(delegate->error->code, URL_ERROR_CANCELLED);
}

TEST(UrlSession, ALargeBodyIntoASlowDelegateArrivesWhileMemoryStaysBounded)
{
    constexpr std::uint64_t BODY_SIZE = 50ull * 1024 * 1024;
    constexpr std::size_t GROWTH_LIMIT = 40ull * 1024 * 1024;
    LoopbackHttpServer server([](LoopbackHttpServer::Exchange& exchange) {
        exchange.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(BODY_SIZE) + "\r\n\r\n");
        std::string block(64 * 1024, 0);
        for (std::uint64_t offset = 0; offset < BODY_SIZE; offset += block.size()) {
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = patternByte(offset + i);
            if (!exchange.send(block))
                return;
        }
    });

    struct Checking : RecordingDelegate {
        void didReceiveData(UrlSession&, UrlSessionTask&, const std::vector<std::uint8_t>& data) override
        {
            for (std::size_t i = 0; i < data.size(); ++i)
                if (data[i] != static_cast<std::uint8_t>(patternByte(received + i)))
                    ++wrong;
            received += data.size();
            peak = std::max(peak, residentBytes());
            std::this_thread::sleep_for(1ms);
        }
        std::uint64_t received = 0;
        std::uint64_t wrong = 0;
        std::size_t peak = 0;
    };
    auto delegate = std::make_shared<Checking>();
    const auto before = residentBytes();
    auto run = start({"GET", server.url("/big"), {}, {}}, UrlSessionTask::Kind::data, {}, delegate);
    waitUntilInvalid(run);
    EXPECT_FALSE(delegate->error);
    EXPECT_EQ(delegate->received, BODY_SIZE);
    EXPECT_EQ(delegate->wrong, 0u);
    EXPECT_LT(delegate->peak - std::min(delegate->peak, before), GROWTH_LIMIT);
}

TEST(UrlSession, TimeTheDelegateHoldsDataIsNotIdleTime)
{
    const std::string body(3 * 1024 * 1024, 'b');
    LoopbackHttpServer server([&](LoopbackHttpServer::Exchange& exchange) {
        exchange.send(LoopbackHttpServer::response(200, {}, body));
    });
    UrlSessionConfiguration quick;
    quick.idleTimeout = 1s;
    auto delegate = std::make_shared<RecordingDelegate>();
    std::atomic<bool> slept{false};
    delegate->onData = [&](UrlSession&, UrlSessionTask&, const std::vector<std::uint8_t>&) {
        if (!slept.exchange(true))
            std::this_thread::sleep_for(4s);  // four idle time-outs
    };
    auto run = start({"GET", server.url("/"), {}, {}}, UrlSessionTask::Kind::data, quick, delegate);
    waitUntilInvalid(run);
    EXPECT_FALSE(delegate->error) << delegate->error->description;
    EXPECT_EQ(delegate->body.size(), body.size());
}

TEST(UrlSession, SessionsWhoseDelegatesWaitOnEachOtherBothFinish)
{
    LoopbackHttpServer server([](LoopbackHttpServer::Exchange& exchange) {
        exchange.send(LoopbackHttpServer::response(200, {}, std::string(200000, 'z')));
    });
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    auto meet = [&](UrlSession&, UrlSessionTask&, const std::vector<std::uint8_t>&) {
        std::unique_lock lock(mutex);
        if (++arrived == 2)
            cv.notify_all();
        cv.wait(lock, [&] { return arrived >= 2; });
    };
    auto first = std::make_shared<RecordingDelegate>();
    auto second = std::make_shared<RecordingDelegate>();
    first->onData = meet;
    second->onData = meet;
    auto a = start({"GET", server.url("/a"), {}, {}}, UrlSessionTask::Kind::data, {}, first);
    auto b = start({"GET", server.url("/b"), {}, {}}, UrlSessionTask::Kind::data, {}, second);
    waitUntilInvalid(a);
    waitUntilInvalid(b);
    EXPECT_EQ(first->body.size(), 200000u);
    EXPECT_EQ(second->body.size(), 200000u);
}

TEST(UrlSession, DownloadTaskHandsOverAFileThatLivesThroughTheCallback)
{
    const std::string body(300000, 'd');
    LoopbackHttpServer server([&](LoopbackHttpServer::Exchange& exchange) {
        if (exchange.request.target == "/chunked") {
            exchange.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
            exchange.close();
            return;
        }
        exchange.send(LoopbackHttpServer::response(200, {}, body));
    });
    for (const auto& [path, expected] : {std::pair{"/sized", std::int64_t(300000)}, std::pair{"/chunked", std::int64_t(-1)}}) {
        SCOPED_TRACE(path);
        auto run = start({"GET", server.url(path), {}, {}}, UrlSessionTask::Kind::download);
        waitUntilInvalid(run);
        auto& d = *run.delegate;
        EXPECT_FALSE(d.error);
        EXPECT_EQ(d.events, (std::vector<std::string>{"finished download", "complete", "invalid"}));
        EXPECT_EQ(d.body, body);
        EXPECT_FALSE(std::filesystem::exists(d.downloadedFile));
        ASSERT_FALSE(d.downloadTotals.empty());
        EXPECT_EQ(d.downloadTotals.back(), 300000);
        EXPECT_EQ(d.downloadExpected, expected);
        EXPECT_EQ(run.task->response()->statusCode, 200);
    }
}

TEST(UrlSession, UploadProgressReachesTheBodySize)
{
    LoopbackHttpServer server([](LoopbackHttpServer::Exchange& exchange) {
        exchange.send(LoopbackHttpServer::response(200, {}, ""));
    });
    std::vector<std::uint8_t> body(5 * 1024 * 1024, 'u');
    auto run = start({"PUT", server.url("/up"), {}, body});
    waitUntilInvalid(run);
    auto& d = *run.delegate;
    EXPECT_FALSE(d.error);
    ASSERT_FALSE(d.uploadTotals.empty());
    EXPECT_TRUE(std::is_sorted(d.uploadTotals.begin(), d.uploadTotals.end()));
    EXPECT_EQ(d.uploadTotals.back(), static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(d.uploadExpected, static_cast<std::int64_t>(body.size()));
    const auto seen = server.requests().at(0);
    EXPECT_EQ(seen.body.size(), body.size());
    EXPECT_EQ(seen.headerNames(), (std::vector<std::string>{"Host", "Content-Length"})) << seen.head;
}

TEST(UrlSession, AKeptConnectionThatClosesUnansweredFailsTheExchangeWithoutASecondSend)
{
    LoopbackHttpServer server([](LoopbackHttpServer::Exchange& exchange) {
        if (exchange.request.target == "/drop")
            return exchange.close();  // read, never answered
        exchange.send(LoopbackHttpServer::response(200, {}, "ok"));
    });
    // The first exchange leaves its connection open for the next one.
    auto first = start({"GET", server.url("/first"), {}, {}});
    waitUntilInvalid(first);
    ASSERT_FALSE(first.delegate->error);
    EXPECT_EQ(first.delegate->body, "ok");

    auto dropped = start({"POST", server.url("/drop"), {}, bytes("once")});
    waitUntilInvalid(dropped);
    ASSERT_TRUE(dropped.delegate->error);
    EXPECT_EQ(dropped.delegate->error->code, URL_ERROR_NETWORK_CONNECTION_LOST);
    const auto requests = server.requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.target == "/drop"; }), 1);
}

TEST(UrlSession, TheSessionLetsItsDelegateGoOnceInvalidated)
{
    LoopbackHttpServer server([](LoopbackHttpServer::Exchange& exchange) {
        exchange.send(LoopbackHttpServer::response(204, {}, ""));
    });
    std::weak_ptr<RecordingDelegate> watched;
    std::shared_ptr<UrlSession> session;
    {
        auto run = start({"GET", server.url("/"), {}, {}});
        watched = run.delegate;
        session = run.session;
    }
    ASSERT_TRUE(pumpUntil([&] { return watched.expired(); }, WAIT));
    // An invalidated session only makes tasks that end cancelled.
    auto task = session->dataTask({"GET", server.url("/"), {}, {}});
    task->resume();
    ASSERT_TRUE(pumpUntil([&] { return task->state() == UrlSessionTask::State::completed; }, WAIT));
    EXPECT_EQ(server.requestCount(), 1u);
}
