// One-PUT uploads against the test S3 server: sizes at both ends, the answer date,
// sources that fail, run short or block, and keys with reserved characters that
// must come back unchanged through the listing.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "Bucketry/S3FileUploadStream.h"
#include "Bucketry/S3ListBucketRequest.h"
#include "Bucketry/S3SinglePartUploadFileRequest.h"
#include "S3TestAccount.h"

using testsupport::S3LogRecord;
using testsupport::S3ServerTest;

namespace {

using UploadResult = std::pair<std::optional<S3UploadFileResponse>, std::optional<S3Error>>;

// Gives `data`, announcing `announced` bytes; answers no buffer when `fails`.
class MemorySource : public S3UploadStream {
public:
    // The announced size stands apart from the data, so a source can claim more bytes than it
    // holds. For example, MemorySource("abc", 4) reports 4 but can give only 3.
    explicit MemorySource(std::string data, std::optional<std::uint64_t> announced = std::nullopt, bool fails = false)
        : m_data(std::move(data)), m_size(announced.value_or(m_data.size())), m_fails(fails)
    {
    }
    std::uint64_t size() const override { return m_size; }
    std::optional<S3Bytes> read(std::size_t size) override
    {
        // Every call is counted, failing ones included, so reads() counts attempts and not
        // successes.
        ++m_reads;
        if (m_fails)
            return std::nullopt;
        // This takes the smaller of the request and what remains. Once the data is used up, each
        // later read returns an empty buffer rather than none, which is how a source runs short.
        const std::size_t length = std::min(size, m_data.size() - m_position);
        S3Bytes out(m_data.begin() + static_cast<std::ptrdiff_t>(m_position),
                    m_data.begin() + static_cast<std::ptrdiff_t>(m_position + length));
        m_position += length;
        return out;
    }
    int reads() const { return m_reads; }

private:
    const std::string m_data;
    const std::uint64_t m_size;
    const bool m_fails;
    std::size_t m_position = 0;
    // The count is atomic so the test thread can call reads() without a lock.
    std::atomic<int> m_reads = 0;
};

// Holds its reader until released, like a source that waits for a running download.
class WaitingSource : public S3UploadStream {
public:
    // The announced 4 matches the four bytes that read() hands back.
    std::uint64_t size() const override { return 4; }
    std::optional<S3Bytes> read(std::size_t) override
    {
        // The flag is set and announced before waiting, so a test polling reading() learns the
        // reader has entered read(). Because wait_for takes a predicate, it returns after 30
        // seconds even if release() never comes, and read() then still returns its bytes.
        std::unique_lock lock(m_mutex);
        m_reading = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
        return S3Bytes{'d', 'a', 't', 'a'};
    }
    bool reading()
    {
        std::lock_guard lock(m_mutex);
        return m_reading;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reading = false;
    bool m_released = false;
};

class S3SinglePartUploadTest : public S3ServerTest {
protected:
    // The request is returned so the caller can cancel it or ask its progress. The callback holds
    // `done` by reference, so `done` must stay alive until the completion has come.
    std::shared_ptr<S3SinglePartUploadFileRequest> start(std::shared_ptr<S3UploadStream> source, const std::string& key,
                                                         s3test::Completed<UploadResult>& done)
    {
        auto upload = std::make_shared<S3SinglePartUploadFileRequest>(s3test::accountFor(server()));
        // The key gets a leading "/", because the remote path is taken with it. The other suite
        // shows "k" without it failing with InvalidArgument.
        upload->request(bucket, std::nullopt, std::move(source), "/" + key,
                        [&done](std::optional<S3UploadFileResponse> response, std::optional<S3Error> error) {
                            done.set({std::move(response), std::move(error)});
                        });
        return upload;
    }

    UploadResult upload(std::shared_ptr<S3UploadStream> source, const std::string& key)
    {
        s3test::Completed<UploadResult> done;
        start(std::move(source), key, done);
        EXPECT_TRUE(done.wait()) << "the upload of " << key << " did not complete";
        // If no completion came, both optionals are empty. The callers' ASSERT_FALSE(error) then
        // passes, and ASSERT_TRUE(response) is what catches it.
        return done.done() ? done.value() : UploadResult{};
    }

    std::optional<std::string> stored(const std::string& key) { return s3test::storedObject(server(), bucket, key); }

    // An optional compared to a string is false when there is no object.
    bool storedAs(const std::string& key, const std::string& data) { return stored(key) == data; }

    std::vector<S3LogRecord> puts()
    {
        std::vector<S3LogRecord> out;
        for (const auto& record : server().requestLog())
            if (record.method == "PUT")
                out.push_back(record);
        return out;
    }
};

// Both ends of the one-PUT range are tried: zero bytes and exactly PART_SIZE bytes. Each must go
// as one PUT, read in one call.
TEST_F(S3SinglePartUploadTest, EmptyAndLargestSourcesGoAsOnePutEach)
{
    const std::string largest(S3PartUploadFileRequest::PART_SIZE, 'q');
    for (const std::string& data : {std::string(), largest}) {
        // The log is cleared per size, so puts() sees only this iteration's requests.
        ASSERT_TRUE(server().clearLog());
        const std::string key = "size-" + std::to_string(data.size());
        auto source = std::make_shared<MemorySource>(data);
        const auto [response, error] = upload(source, key);
        ASSERT_FALSE(error) << error->description();
        ASSERT_TRUE(response);
        EXPECT_EQ(response->size, data.size());
        // The hour's window on either side allows for skew between the server's Date and the local
        // clock.
        const auto now = std::chrono::system_clock::now();
        EXPECT_LT(response->modified, now + std::chrono::hours(1));
        EXPECT_GT(response->modified, now - std::chrono::hours(1));
        EXPECT_EQ(source->reads(), 1);

        const auto sent = puts();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].path, "/" + bucket + "/" + key);
        // An empty query marks a plain object PUT, with no partNumber or uploadId.
        EXPECT_EQ(sent[0].query, "");
        EXPECT_EQ(sent[0].bodySize, data.size());
        EXPECT_TRUE(storedAs(key, data)) << key << " did not come back as sent";
    }
}

TEST_F(S3SinglePartUploadTest, LocalFileUploads)
{
    // The process ID in the name keeps concurrent runs from sharing one temporary file.
    const auto path = std::filesystem::temp_directory_path() / ("bucketry-upload-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary) << "from a file";
    auto source = std::make_shared<S3FileUploadStream>(path);
    ASSERT_FALSE(source->error());
    const auto [response, error] = upload(source, "dir/file.txt");
    // The file is removed before the assertions, so a failing one cannot leave it behind. "from a
    // file" is 11 bytes, the size checked below.
    std::filesystem::remove(path);
    ASSERT_FALSE(error) << error->description();
    EXPECT_EQ(response->size, 11u);
    EXPECT_TRUE(storedAs("dir/file.txt", "from a file"));
}

TEST_F(S3SinglePartUploadTest, FailuresOfTheAnswer)
{
    struct Case {
        const char* name;
        std::function<bool(const std::string& path)> fault;
        S3Error error;
    };
    const std::vector<Case> cases{
        {"answer without Date", [&](const std::string& path) { return server().dropDate("PUT", path) > 0; },
         S3Error::invalidResponse()},
        {"error document", [&](const std::string& path) {
             return server().failNth("PUT", path, 1, 403, "AccessDenied", "Access Denied") > 0;
         }, S3Error("AccessDenied", "Access Denied")},
    };
    for (const Case& c : cases) {
        // reset() clears the faults and the log left by the previous case.
        ASSERT_TRUE(server().reset());
        ASSERT_TRUE(c.fault("^/" + bucket + "/answer$")) << c.name;
        const auto [response, error] = upload(std::make_shared<MemorySource>("body"), "answer");
        EXPECT_FALSE(response) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->code, c.error.code) << c.name;
        EXPECT_EQ(error->message, c.error.message) << c.name;
        // Exactly one PUT means the failed answer was not retried.
        EXPECT_EQ(puts().size(), 1u) << c.name;
    }
}

TEST_F(S3SinglePartUploadTest, SourcesThatFailOrRunShortSendNothing)
{
    const auto mainThread = std::this_thread::get_id();
    struct Case {
        const char* name;
        std::shared_ptr<MemorySource> source;
        S3Error error;
    };
    // With "nothing of what was announced", the source gives an empty buffer against an announced
    // 10 bytes. It ends in IncompleteBody, not Canceled, because only a missing buffer cancels.
    const std::vector<Case> cases{
        {"no buffer", std::make_shared<MemorySource>("abc", std::nullopt, true), S3Error::canceled()},
        {"fewer bytes than announced", std::make_shared<MemorySource>("abc", 4),
         S3Error("IncompleteBody", "The upload source gave fewer bytes than its size.")},
        {"nothing of what was announced", std::make_shared<MemorySource>("", 10),
         S3Error("IncompleteBody", "The upload source gave fewer bytes than its size.")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(server().clearLog());
        s3test::Completed<UploadResult> done;
        start(c.source, "short", done);
        ASSERT_TRUE(done.wait()) << c.name;
        // One call checks that the failure is reported once, not once per failed step.
        EXPECT_EQ(done.calls(), 1) << c.name;
        // Like every failure of either strategy, it stays off the main queue.
        EXPECT_NE(done.thread(), mainThread) << c.name;
        EXPECT_FALSE(done.value().first) << c.name;
        EXPECT_EQ(done.value().second, c.error) << c.name;
        // An empty log shows the source is read in full before any request is sent.
        EXPECT_TRUE(server().requestLog().empty()) << c.name;
        EXPECT_EQ(stored("short"), std::nullopt) << c.name;
    }
}

TEST_F(S3SinglePartUploadTest, CancelWhileTheSourceIsReadSendsNothing)
{
    auto source = std::make_shared<WaitingSource>();
    s3test::Completed<UploadResult> done;
    auto upload = start(source, "waiting", done);
    // The loop pumps until read() has been entered, so the cancel below lands while the source is
    // blocked. No progress is reported yet at that point.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return source->reading(); }));
    EXPECT_EQ(upload->progress(), std::nullopt);
    // Cancel comes before release, so read() returns its four bytes after the cancel. The request
    // must then drop them and send nothing.
    upload->cancel();
    source->release();
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(done.value().second, S3Error::canceled());
    EXPECT_TRUE(server().requestLog().empty());
}

TEST_F(S3SinglePartUploadTest, KeysWithReservedCharactersRoundTrip)
{
    // The keys take in "?", "&", "#", "%", "+", a space and a non-ASCII letter, each alone and
    // then all together.
    const std::vector<std::string> names{"q?x=1", "a&b", "hash#tag", "100%", "1+1", "with space", "café",
                                         "all ?&#%+é"};
    for (const auto& name : names) {
        // Each body is the name itself, so the listed size must equal the name's byte length. For
        // example, "café" is 5 bytes in UTF-8.
        const auto [response, error] = upload(std::make_shared<MemorySource>(name), "k/" + name);
        ASSERT_FALSE(error) << name << ": " << error->description();
    }

    s3test::Completed<std::pair<std::vector<S3File>, std::optional<S3Error>>> listed;
    auto listing = std::make_shared<S3ListBucketRequest>(s3test::accountFor(server()));
    // The listing returns names relative to the "/k/" prefix, which is why they compare to the
    // bare names.
    listing->request(bucket, std::nullopt, "/k/", [&listed](std::vector<S3File> files, std::optional<S3Error> error) {
        listed.set({std::move(files), std::move(error)});
    });
    ASSERT_TRUE(listed.wait());
    ASSERT_FALSE(listed.value().second);
    std::vector<std::string> got;
    for (const auto& file : listed.value().first) {
        EXPECT_FALSE(file.isDirectory) << file.name;
        EXPECT_EQ(file.size, file.name.size()) << file.name;
        got.push_back(file.name);
    }
    auto expected = names;
    // Both lists are sorted, so the order of the listing does not matter.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    for (const auto& name : names)
        EXPECT_TRUE(storedAs("k/" + name, name)) << name;
}

}  // namespace
