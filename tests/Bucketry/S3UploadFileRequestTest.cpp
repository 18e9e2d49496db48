// Uploads through the upload request against the test S3 server: the choice
// between one PUT and the multipart upload at 10 MiB, the parts and the request
// that joins them, progress from start to end, and every way a multipart upload
// fails: each ends in an abort of the upload and reports the error that caused it.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <regex>
#include <thread>

#include "Bucketry/S3FileUploadStream.h"
#include "Bucketry/S3MultiPartUploadFileRequest.h"
#include "Bucketry/S3UploadFileRequest.h"
#include "S3TestAccount.h"

using testsupport::S3Fault;
using testsupport::S3LogRecord;
using testsupport::S3ServerTest;

namespace {

using UploadResult = std::pair<std::optional<S3UploadFileResponse>, std::optional<S3Error>>;

constexpr std::uint64_t PART = S3PartUploadFileRequest::PART_SIZE;

// The byte at `position` of every generated source.
std::uint8_t patternByte(std::uint64_t position)
{
    // Each byte depends only on its position. Position 251 gives 0 again, and 252 gives 1.
    return static_cast<std::uint8_t>(position % 251);
}

// This builds the whole expected body in memory. For the 25 MiB case, that is a 25 MiB string.
std::string pattern(std::uint64_t size)
{
    std::string out(size, '\0');
    for (std::uint64_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(patternByte(i));
    return out;
}

// Gives `size` bytes of the pattern. Read number `faultRead` (from 1) answers no
// buffer or a short one; read number `gateRead` blocks until released.
class PatternSource : public S3UploadStream {
public:
    enum class Fault { none, noBuffer, short_ };

    // Read numbers start at 1, so the default 0 for faultRead and gateRead means the read is never
    // faulted or gated.
    explicit PatternSource(std::uint64_t size, int faultRead = 0, Fault fault = Fault::none, int gateRead = 0)
        : m_size(size), m_faultRead(faultRead), m_fault(fault), m_gateRead(gateRead)
    {
    }

    std::uint64_t size() const override
    {
        // Called from inside progress() too: no probe from within a probe.
        static thread_local bool probing = false;
        // The probe calls progress(), which per the comment above may call size() again on the
        // same thread. The thread_local flag stops that inner call from probing a second time.
        if (m_probe && !probing) {
            probing = true;
            m_probe();
            probing = false;
        }
        return m_size;
    }

    std::optional<S3Bytes> read(std::size_t size) override
    {
        // The pre-increment numbers the first read 1, and the atomic keeps numbers distinct across
        // threads.
        const int number = ++m_reads;
        // The gate comes before the fault checks, so one read could block first and then fail.
        if (number == m_gateRead) {
            std::unique_lock lock(m_mutex);
            m_waiting = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
        }
        if (number == m_faultRead && m_fault == Fault::noBuffer)
            return std::nullopt;
        std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_size - m_position));
        // A short read halves what it would give. For example, in part 1 of a 2*PART source, a
        // request for PART bytes gets PART/2.
        if (number == m_faultRead && m_fault == Fault::short_)
            length /= 2;
        S3Bytes out(length);
        for (std::size_t i = 0; i < length; ++i)
            out[i] = patternByte(m_position + i);
        // The position moves by what was actually given, so the next read continues right after a
        // short one.
        m_position += length;
        return out;
    }

    // Runs on every size() query (from whichever thread asks).
    void setProbe(std::function<void()> probe) { m_probe = std::move(probe); }
    bool waiting()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int reads() const { return m_reads; }

private:
    const std::uint64_t m_size;
    const int m_faultRead;
    const Fault m_fault;
    const int m_gateRead;
    // The probe is not guarded by a lock. The tests set it before start and clear it only after
    // completion.
    std::function<void()> m_probe;
    std::uint64_t m_position = 0;
    std::atomic<int> m_reads = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_waiting = false;
    bool m_released = false;
};

// One raw listing page, to read what the listing says of an object (its ETag).
class ListPage : public S3Request {
public:
    using S3Request::S3Request;
    void list(const std::string& bucket, const std::string& prefix, s3test::Completed<S3RestResponse>& done)
    {
        // This is a raw ListObjects GET with the key as prefix. Its XML body is read as text so
        // the ETag can be matched.
        S3Request::request("GET", std::nullopt, makePathAndQuery(bucket, "", {{"prefix", prefix}}), std::nullopt, {},
                           nullptr, [&done](S3RestResponse response) { done.set(std::move(response)); });
    }
};

class S3UploadFileRequestTest : public S3ServerTest {
protected:
    std::shared_ptr<S3UploadFileRequest> makeUpload()
    {
        return std::make_shared<S3UploadFileRequest>(s3test::accountFor(server()));
    }

    void start(const std::shared_ptr<S3UploadFileRequest>& upload, std::shared_ptr<S3UploadStream> source,
               const std::string& key, s3test::Completed<UploadResult>& done)
    {
        upload->request(bucket, std::nullopt, std::move(source), "/" + key,
                        [&done](std::optional<S3UploadFileResponse> response, std::optional<S3Error> error) {
                            done.set({std::move(response), std::move(error)});
                        });
    }

    UploadResult upload(std::shared_ptr<S3UploadStream> source, const std::string& key)
    {
        s3test::Completed<UploadResult> done;
        start(makeUpload(), std::move(source), key, done);
        EXPECT_TRUE(done.wait()) << "the upload of " << key << " did not complete";
        return done.done() ? done.value() : UploadResult{};
    }

    std::optional<std::string> stored(const std::string& key) { return s3test::storedObject(server(), bucket, key); }

    // s3rver answers before its file is fully written: wait (bounded) for the whole.
    bool storedAs(const std::string& key, const std::string& data)
    {
        // Each poll sends a fresh GET. The result is false only once the bounded wait runs out.
        return testsupport::pumpUntil([&] { return stored(key) == data; });
    }

    std::vector<S3LogRecord> sent(const std::string& method, const std::string& queryPattern = ".*")
    {
        std::vector<S3LogRecord> out;
        for (const auto& record : server().requestLog())
            if (record.method == method && std::regex_search(record.query, std::regex(queryPattern)))
                out.push_back(record);
        return out;
    }
};

TEST_F(S3UploadFileRequestTest, UpToTenMiBIsOnePutAboveItParts)
{
    struct Case {
        std::uint64_t size;
        bool multipart;
    };
    // PART bytes must go as one PUT. PART+1 bytes must split into parts of PART and 1 bytes.
    for (const Case c : {Case{PART, false}, Case{PART + 1, true}}) {
        ASSERT_TRUE(server().clearLog());
        const std::string key = "dir/size-" + std::to_string(c.size);
        const auto [response, error] = upload(std::make_shared<PatternSource>(c.size), key);
        ASSERT_FALSE(error) << c.size << ": " << error->description();
        ASSERT_TRUE(response);
        EXPECT_EQ(response->size, c.size);
        const auto now = std::chrono::system_clock::now();
        EXPECT_LT(response->modified, now + std::chrono::hours(1));
        EXPECT_GT(response->modified, now - std::chrono::hours(1));

        const auto puts = sent("PUT");
        const std::string path = "/" + bucket + "/" + key;
        if (!c.multipart) {
            ASSERT_EQ(puts.size(), 1u);
            EXPECT_EQ(puts[0].query, "");
            EXPECT_EQ(puts[0].bodySize, c.size);
            EXPECT_TRUE(sent("POST").empty());
        } else {
            // The initiation POST has the query "uploads" and the completion POST starts with
            // "uploadId=". These patterns tell them apart.
            const auto initiations = sent("POST", "^uploads$");
            ASSERT_EQ(initiations.size(), 1u);
            EXPECT_EQ(initiations[0].path, path);
            ASSERT_EQ(puts.size(), 2u);
            EXPECT_TRUE(std::regex_search(puts[0].query, std::regex("^partNumber=1&uploadId=.+")));
            EXPECT_TRUE(std::regex_search(puts[1].query, std::regex("^partNumber=2&uploadId=.+")));
            EXPECT_EQ(puts[0].bodySize, PART);
            EXPECT_EQ(puts[1].bodySize, 1u);
            EXPECT_EQ(puts[1].header("Content-Length"), "1");
            const auto completions = sent("POST", "^uploadId=");
            ASSERT_EQ(completions.size(), 1u);
            EXPECT_EQ(completions[0].path, path);
            EXPECT_EQ(completions[0].header("Content-Type"), "application/xml");
            // The server checks each ETag against its part; the 1-byte part's is known.
            EXPECT_TRUE(std::regex_match(completions[0].bodyText.value_or(""),
                                         std::regex("<CompleteMultipartUpload>"
                                                    "<Part><PartNumber>1</PartNumber><ETag>\"[0-9a-f]{32}\"</ETag></Part>"
                                                    "<Part><PartNumber>2</PartNumber>"
                                                    "<ETag>\"ab95f1fa7da6a90274409b89562f3ffd\"</ETag></Part>"
                                                    "</CompleteMultipartUpload>")))
                << completions[0].bodyText.value_or("(no body text)");
            // No DELETE is sent, because a successful multipart upload is never aborted.
            EXPECT_TRUE(sent("DELETE").empty());
        }
        EXPECT_TRUE(storedAs(key, pattern(c.size))) << key << " did not come back as sent";
        // A joined object's ETag counts its parts.
        s3test::Completed<S3RestResponse> listed;
        // In the listing XML, quotes are escaped as &quot;. Only the joined object's ETag carries
        // the "-2" part count, so the match must equal c.multipart.
        std::make_shared<ListPage>(s3test::accountFor(server()))->list(bucket, key, listed);
        ASSERT_TRUE(listed.wait());
        const auto body = listed.value().body.value_or(S3Bytes());
        const std::string page(body.begin(), body.end());
        EXPECT_EQ(std::regex_search(page, std::regex("<ETag>&quot;[0-9a-f]{32}-2&quot;</ETag>")), c.multipart) << page;
    }
}

TEST_F(S3UploadFileRequestTest, AMultipartUploadOfAFileGoesOverOneConnection)
{
    // 25 MiB: parts of 10, 10 and 5 MiB, each read from the file into the buffer the
    // part before was sent from.
    const std::uint64_t size = 25 * 1024 * 1024;
    testsupport::TempHome home;
    const auto path = home.path() / "source.bin";
    const std::string data = pattern(size);
    std::ofstream(path, std::ios::binary) << data;
    auto source = std::make_shared<S3FileUploadStream>(path);
    ASSERT_FALSE(source->error());

    const auto [response, error] = upload(source, "one-connection");
    ASSERT_FALSE(error) << error->description();

    const auto log = server().requestLog();
    // 25 MiB over PART-sized parts gives ceil(25/10) = 3 parts. Add the initiation and the
    // completion, and that makes 5 requests.
    ASSERT_EQ(log.size(), 5u);  // initiation, three parts, completion
    for (const auto& record : log)
        EXPECT_EQ(record.clientPort, log.front().clientPort) << record.method << " " << record.query;
    // A zero port on every record would pass the loop above trivially, so a real port is required.
    EXPECT_NE(log.front().clientPort, 0);
    EXPECT_TRUE(storedAs("one-connection", data)) << "the object did not come back as sent";
}

TEST(S3PartSizeTest, TenMiBWhileTenThousandPartsSufficeThenWholeMiB)
{
    constexpr std::uint64_t MIB = 1024 * 1024;
    struct Case {
        const char* name;
        std::uint64_t size;
        std::optional<std::uint64_t> partSize;
        std::uint64_t parts;
    };
    const Case cases[] = {
        {"just above one PUT", PART + 1, PART, 2},
        {"10,000 parts of 10 MiB", 104'857'600'000ULL, PART, 10000},
        {"one byte more", 104'857'600'001ULL, 11 * MIB, 9091},
        {"5 TiB", 5ULL << 40, 525 * MIB, 9987},
        {"5 TiB + 1", (5ULL << 40) + 1, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto partSize = S3PartUploadFileRequest::partSizeFor(c.size);
        EXPECT_EQ(partSize, c.partSize) << c.name;
        if (partSize) {
            // This is ceiling division. PART+1 over PART gives 2. 104,857,600,001 over 11 MiB
            // (11,534,336) gives 9091. 5 TiB over 525 MiB gives 9987.
            EXPECT_EQ((c.size + *partSize - 1) / *partSize, c.parts) << c.name;
        }
    }
}

// A source too large for one object: it is never read.
class HugeSource : public S3UploadStream {
public:
    // The announced size is one byte past MAX_OBJECT_SIZE, so the request must fail with
    // EntityTooLarge before any read.
    std::uint64_t size() const override { return S3PartUploadFileRequest::MAX_OBJECT_SIZE + 1; }
    std::optional<S3Bytes> read(std::size_t) override
    {
        ADD_FAILURE() << "a source over 5 TiB was read";
        return std::nullopt;
    }
};

// Both strategies fail the same way: once, off the caller's (main) thread, and bad
// inputs with nothing sent.
TEST_F(S3UploadFileRequestTest, FailuresOfBothStrategiesCompleteOffTheMainThread)
{
    const auto mainThread = std::this_thread::get_id();
    struct Case {
        const char* name;
        std::shared_ptr<S3UploadStream> source;
        std::string remotePath;
        std::string code;
        bool sendsNothing;
    };
    // The multipart no-buffer case does not demand an empty log. A multipart upload has already
    // posted its initiation before reading part 1, as the runs-short case with its abort shows.
    const std::vector<Case> cases{
        {"no stream", nullptr, "/k", "InvalidArgument", true},
        {"a path without its \"/\"", std::make_shared<PatternSource>(10), "k", "InvalidArgument", true},
        {"a path without a key", std::make_shared<PatternSource>(10), "/", "InvalidArgument", true},
        {"one PUT, no buffer", std::make_shared<PatternSource>(10, 1, PatternSource::Fault::noBuffer), "/k",
         "Canceled", true},
        {"multipart, no buffer for part 1",
         std::make_shared<PatternSource>(PART + 1, 1, PatternSource::Fault::noBuffer), "/k", "Canceled", false},
        {"over 5 TiB", std::make_shared<HugeSource>(), "/k", "EntityTooLarge", true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(server().reset());
        s3test::Completed<UploadResult> done;
        // c.source may be nullptr here, and that must fail with InvalidArgument without crashing.
        makeUpload()->request(bucket, std::nullopt, c.source, c.remotePath,
                              [&done](std::optional<S3UploadFileResponse> response, std::optional<S3Error> error) {
                                  done.set({std::move(response), std::move(error)});
                              });
        ASSERT_TRUE(done.wait()) << c.name;
        EXPECT_EQ(done.calls(), 1) << c.name;
        EXPECT_NE(done.thread(), mainThread) << c.name;
        EXPECT_FALSE(done.value().first) << c.name;
        ASSERT_TRUE(done.value().second) << c.name;
        EXPECT_EQ(done.value().second->code, c.code) << c.name;
        if (c.sendsNothing) {
            EXPECT_TRUE(server().requestLog().empty()) << c.name;
        }
    }
}

TEST_F(S3UploadFileRequestTest, TheObjectsTimeIsTheLastPartsAnswer)
{
    // The completion's answer carries no Date; the last part's did.
    const int noDate = server().dropDate("POST", "^/" + bucket + "/dated$", 2);
    ASSERT_GT(noDate, 0);
    const auto [response, error] = upload(std::make_shared<PatternSource>(PART + 1), "dated");
    ASSERT_FALSE(error) << error->description();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->size, PART + 1);
    const auto now = std::chrono::system_clock::now();
    EXPECT_LT(response->modified, now + std::chrono::hours(1));
    EXPECT_GT(response->modified, now - std::chrono::hours(1));
    ASSERT_EQ(sent("POST", "^uploadId=").size(), 1u);
    EXPECT_EQ(sent("POST", "^uploadId=")[0].fault, noDate);
}

TEST_F(S3UploadFileRequestTest, ProgressRisesFromZeroToOneHundred)
{
    auto upload = makeUpload();
    EXPECT_EQ(upload->progress(), S3Progress{0.0});
    // Cancel on a request that has not started must not break it, because the request is used
    // right after.
    upload->cancel();  // nothing to cancel yet

    // Each time the upload asks the source for its size, note the progress then:
    // before the upload ID, after it, between the parts, after the last part.
    auto source = std::make_shared<PatternSource>(PART + 1);
    std::mutex mutex;
    std::vector<double> seen;
    // A missing progress is recorded as -1. A missing progress at the start would fail the check
    // that the first value is 0, and one later would fail the sort check.
    source->setProbe([&, request = upload.get()] {
        const auto progress = request->progress();
        std::lock_guard lock(mutex);
        seen.push_back(progress ? progress->percent : -1.0);
    });
    s3test::Completed<UploadResult> done;
    start(upload, source, "progress", done);
    ASSERT_TRUE(done.wait());
    ASSERT_FALSE(done.value().second) << done.value().second->description();
    // The probe is cleared before `seen` is read, so no late size() call can touch it.
    source->setProbe(nullptr);

    std::lock_guard lock(mutex);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double p) { return p >= 1.0 && p < 99.0; }));
    // The last probe sees 99, and 100 is reported only after the completion has answered.
    EXPECT_EQ(seen.back(), 99.0);
    EXPECT_EQ(upload->progress(), S3Progress{100.0});
}

TEST_F(S3UploadFileRequestTest, FailuresAbortOnceAndReportTheirCause)
{
    struct Case {
        const char* name;
        std::function<bool(const std::string& path)> fault;
        std::shared_ptr<PatternSource> source;
        S3Error error;
        std::size_t partsSent;
    };
    const std::vector<Case> cases{
        {"part 2 fails",
         [&](const std::string& path) {
             // The second PUT is part 2, so both parts were sent before the failure.
             return server().failNth("PUT", path, 2, 503, "ServiceUnavailable", "Reduce your request rate.") > 0;
         },
         std::make_shared<PatternSource>(PART + 1), S3Error("ServiceUnavailable", "Reduce your request rate."), 2},
        {"the completion answers 200 with an error document",
         [&](const std::string& path) {
             S3Fault fault;
             fault.method = "POST";
             fault.pathPattern = path;
             fault.queryPattern = "^uploadId=";
             // With error200 the status is 200 but the body is an error document, which must still
             // be taken as failure.
             fault.action = S3Fault::Action::error200;
             fault.code = "InternalError";
             fault.message = "We encountered an internal error. Please try again.";
             return server().addFault(fault) > 0;
         },
         std::make_shared<PatternSource>(PART + 1),
         S3Error("InternalError", "We encountered an internal error. Please try again."), 2},
        {"the completion answers 200 with an empty body",
         [&](const std::string& path) {
             S3Fault fault;
             fault.method = "POST";
             fault.pathPattern = path;
             fault.queryPattern = "^uploadId=";
             fault.action = S3Fault::Action::respond;
             fault.status = 200;
             return server().addFault(fault) > 0;
         },
         std::make_shared<PatternSource>(PART + 1), S3Error::invalidResponse(), 2},
        {"the last part's answer has no Date", [&](const std::string& path) {
             // The second PUT carries the last part of a PART+1 source.
             return server().dropDate("PUT", path, 2) > 0;
         }, std::make_shared<PatternSource>(PART + 1), S3Error::invalidResponse(), 2},
        {"the source gives no buffer for part 2", [](const std::string&) { return true; },
         std::make_shared<PatternSource>(PART + 1, 2, PatternSource::Fault::noBuffer), S3Error::canceled(), 1},
        {"the source runs short in part 1", [](const std::string&) { return true; },
         std::make_shared<PatternSource>(2 * PART, 1, PatternSource::Fault::short_),
         S3PartUploadFileRequest::incompleteBody(), 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(server().reset());
        const std::string key = "failing";
        ASSERT_TRUE(c.fault("^/" + bucket + "/" + key + "$")) << c.name;
        s3test::Completed<UploadResult> done;
        start(makeUpload(), c.source, key, done);
        ASSERT_TRUE(done.wait()) << c.name;
        EXPECT_FALSE(done.value().first) << c.name;
        ASSERT_TRUE(done.value().second) << c.name;
        EXPECT_EQ(done.value().second->code, c.error.code) << c.name;
        EXPECT_EQ(done.value().second->message, c.error.message) << c.name;

        EXPECT_EQ(sent("PUT").size(), c.partsSent) << c.name;
        const auto deletes = sent("DELETE");
        ASSERT_EQ(deletes.size(), 1u) << c.name;
        EXPECT_TRUE(std::regex_search(deletes[0].query, std::regex("^uploadId=.+$"))) << c.name;
        const auto aborts = server().aborts();
        ASSERT_EQ(aborts.size(), 1u) << c.name;
        EXPECT_EQ(aborts[0].bucket, bucket) << c.name;
        EXPECT_EQ(aborts[0].key, key) << c.name;
        EXPECT_EQ(stored(key), std::nullopt) << c.name;
    }
}

TEST_F(S3UploadFileRequestTest, InitiationFailureAbortsNothing)
{
    // The empty path pattern makes the first POST fail, whatever its path. That POST is the
    // initiation, so no upload ID exists and no DELETE is sent.
    ASSERT_GT(server().failNth("POST", "", 1, 403, "AccessDenied", "Access Denied"), 0);
    const auto [response, error] = upload(std::make_shared<PatternSource>(PART + 1), "denied");
    ASSERT_TRUE(error);
    // The resource and requestId come from the error itself, so only the code and message are
    // really compared.
    EXPECT_EQ(*error, S3Error("AccessDenied", "Access Denied", error->resource, error->requestId));
    EXPECT_TRUE(sent("PUT").empty());
    EXPECT_TRUE(sent("DELETE").empty());
}

TEST_F(S3UploadFileRequestTest, CancelDuringAPartOrBetweenPartsAborts)
{
    struct Case {
        const char* name;
        bool stallPart1;   // cancel while part 1 is on the wire
        int gateRead;      // cancel while this read of the source waits
        std::size_t partsSent;
    };
    for (const Case c : {Case{"during part 1", true, 0, 1}, Case{"while part 2 is read", false, 2, 1}}) {
        ASSERT_TRUE(server().reset());
        const std::string key = "canceled";
        if (c.stallPart1) {
            ASSERT_GT(server().stallRequest("PUT", "^/" + bucket + "/" + key + "$"), 0);
        }
        auto source = std::make_shared<PatternSource>(PART + 1, 0, PatternSource::Fault::none, c.gateRead);
        auto upload = makeUpload();
        s3test::Completed<UploadResult> done;
        start(upload, source, key, done);
        // In the stall case, cancel once the stalled PUT is logged. Otherwise, cancel once read 2
        // is blocked at its gate.
        const auto cancelPoint = [&] { return c.stallPart1 ? !sent("PUT").empty() : source->waiting(); };
        ASSERT_TRUE(testsupport::pumpUntil(cancelPoint)) << c.name;
        upload->cancel();
        // In the stall case gateRead is 0, so release() only sets a flag no read waits on.
        source->release();

        ASSERT_TRUE(done.wait()) << c.name;
        EXPECT_EQ(done.calls(), 1) << c.name;
        EXPECT_FALSE(done.value().first) << c.name;
        ASSERT_TRUE(done.value().second) << c.name;
        EXPECT_TRUE(done.value().second->isCanceled()) << c.name;
        EXPECT_EQ(sent("PUT").size(), c.partsSent) << c.name;
        EXPECT_EQ(sent("DELETE").size(), 1u) << c.name;
        EXPECT_EQ(server().aborts().size(), 1u) << c.name;
        // No completion POST is sent after a cancel.
        EXPECT_FALSE(sent("POST", "^uploadId=").size()) << c.name;
    }
}

TEST_F(S3UploadFileRequestTest, AnAbortThatAlwaysFailsIsTriedFourTimes)
{
    // The test expects four DELETEs and no recorded abort, so the fault fails every DELETE it
    // sees.
    S3Fault abortFails;
    abortFails.method = "DELETE";
    abortFails.times = 0;
    abortFails.code = "InternalError";
    ASSERT_GT(server().addFault(abortFails), 0);
    // Part 1 fails with SlowDown, which starts the aborts.
    ASSERT_GT(server().failNth("PUT", "", 1, 503, "SlowDown", "Reduce your request rate."), 0);

    // The pause between attempts is the test's to choose.
    const auto delay = S3MultiPartUploadFileRequest::abortRetryDelay();
    // The old delay is restored before any assertion, so a failing one cannot leave the 20 ms
    // pause for later tests.
    S3MultiPartUploadFileRequest::setAbortRetryDelay(std::chrono::milliseconds(20));
    ::testing::internal::CaptureStdout();
    const auto [response, error] = upload(std::make_shared<PatternSource>(PART + 1), "stuck");
    const std::string output = ::testing::internal::GetCapturedStdout();
    S3MultiPartUploadFileRequest::setAbortRetryDelay(delay);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, "SlowDown");  // the cause, not the abort's error
    EXPECT_EQ(sent("DELETE").size(), 4u);
    EXPECT_TRUE(server().aborts().empty());
    // Each of the four attempts writes its own numbered debug line. No fifth line means the
    // retries stop at four.
    for (int attempt = 1; attempt <= 4; ++attempt)
        EXPECT_NE(output.find("[debug]MPUpload:request abort(" + std::to_string(attempt) + ")\n"), std::string::npos)
            << attempt << " in:\n" << output;
    EXPECT_EQ(output.find("abort(5)"), std::string::npos);
}

}  // namespace
