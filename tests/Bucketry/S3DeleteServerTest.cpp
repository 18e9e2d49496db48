// Deleting objects, folders and buckets against the test S3 server: what is sent,
// what is gone and what stays, folders larger than one listing page, per-key
// failures in a multi-delete report, and cancel while a bucket is being emptied.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Bucketry/S3DeleteBucketRequest.h"
#include "Bucketry/S3DeleteFolderProcessor.h"
#include "Bucketry/S3DeleteMultipleRequest.h"
#include "Bucketry/S3DeleteRequest.h"
#include "Bucketry/S3RawListBucketRequest.h"
#include "S3TestAccount.h"

using testsupport::S3LogRecord;
using testsupport::S3ServerTest;

// gtest picks up this overload, so a failed comparison of S3Error values prints description()
// rather than raw bytes.
static void PrintTo(const S3Error& error, std::ostream* out) { *out << error.description(); }

namespace {

using Outcome = std::optional<S3Error>;
using Keys = std::vector<std::string>;

// Used in failure messages, where an empty outcome reads as "success".
std::string describe(const Outcome& outcome) { return outcome ? outcome->description() : "success"; }

// Each helper starts one request against server() and then blocks on an s3test::Completed until
// its callback fires. The Completed lives on the caller's stack and is captured by reference, so
// it must outlive the callback.
class S3DeleteServerTest : public S3ServerTest {
protected:
    S3Info account() const { return s3test::accountFor(server()); }

    // An ASSERT inside a void helper only returns from the helper, so the calling test carries on.
    // Each object's content differs because it embeds its key.
    void put(const Keys& keys)
    {
        for (const auto& key : keys)
            ASSERT_TRUE(server().putObject(bucket, key, "data of " + key)) << key;
    }

    // Every key of the bucket, page after page, in listing order.
    Keys keysIn(const std::string& bucketName)
    {
        // The marker starts empty for the first page and then moves to the last key of each page.
        Keys keys;
        std::optional<std::string> marker;
        for (;;) {
            auto page = std::make_shared<S3RawListBucketRequest>(account());
            s3test::Completed<Outcome> done;
            Keys pageKeys;
            page->request(
                bucketName, std::nullopt, "", marker, false,
                [&pageKeys](const std::string& key, auto, auto) { pageKeys.push_back(key); },
                [&done](Outcome error) { done.set(std::move(error)); });
            // EXPECT rather than ASSERT, so the helper can still return what it gathered.
            EXPECT_TRUE(done.wait());
            if (!done.done() || done.value()) {
                // On an error or a missing answer, a failure is recorded and the keys read so far
                // are returned.
                ADD_FAILURE() << "listing failed: " << (done.done() ? describe(done.value()) : "no answer");
                return keys;
            }
            keys.insert(keys.end(), pageKeys.begin(), pageKeys.end());
            // Stopping on an empty page prevents an endless loop: a truncated page with no keys
            // would leave the marker where it was.
            if (!page->isTruncated() || pageKeys.empty())
                return keys;
            marker = pageKeys.back();
        }
    }

    // Waits for one completion, which must come exactly once.
    static Outcome wait(const s3test::Completed<Outcome>& done)
    {
        // A second call of the callback shows up as calls() of 2. When no answer came, a
        // "NoCompletion" error is returned so that any comparison with success fails.
        EXPECT_TRUE(done.wait()) << "no completion";
        EXPECT_LE(done.calls(), 1);
        return done.done() ? done.value() : S3Error("NoCompletion", "no completion");
    }

    Outcome deleteObject(const std::string& remotePath)
    {
        auto request = std::make_shared<S3DeleteRequest>(account());
        s3test::Completed<Outcome> done;
        request->request(bucket, std::nullopt, remotePath, [&done](Outcome error) { done.set(std::move(error)); });
        return wait(done);
    }

    // The processor is returned so the test can cancel it or read its progress.
    std::shared_ptr<S3DeleteFolderProcessor> startFolder(const std::string& path, s3test::Completed<Outcome>& done)
    {
        auto processor = std::make_shared<S3DeleteFolderProcessor>(account());
        processor->request(bucket, std::nullopt, path, [&done](Outcome error) { done.set(std::move(error)); });
        return processor;
    }

    Outcome deleteFolder(const std::string& path)
    {
        s3test::Completed<Outcome> done;
        auto processor = startFolder(path, done);
        const Outcome outcome = wait(done);
        // This check also runs when the delete fails, so a finished folder delete must read 100
        // whatever its outcome.
        EXPECT_EQ(processor->progress(), S3Progress{100.0}) << "a finished folder delete reads 100";
        return outcome;
    }

    std::shared_ptr<S3DeleteBucketRequest> startBucket(s3test::Completed<Outcome>& done)
    {
        auto request = std::make_shared<S3DeleteBucketRequest>(account());
        request->start(bucket, std::nullopt, [&done](Outcome error) { done.set(std::move(error)); });
        return request;
    }

    // Keeps only the logged requests of one HTTP method, in log order.
    std::vector<S3LogRecord> logged(const std::string& method)
    {
        std::vector<S3LogRecord> records;
        for (auto& record : server().requestLog())
            if (record.method == method)
                records.push_back(std::move(record));
        return records;
    }

    // The keys a multi-delete body names, in order, as the server would read them.
    static Keys bodyKeys(const S3LogRecord& record)
    {
        Keys keys;
        pugi::xml_document document;
        EXPECT_TRUE(record.bodyText && document.load_string(record.bodyText->c_str()));
        for (const auto& key : document.select_nodes("/Delete/Object/Key"))
            keys.push_back(key.node().text().get());
        return keys;
    }

    // Lists one page with a callback that discards keys. Any error other than NoSuchBucket fails
    // the test, and the result is true only when the listing succeeded.
    bool bucketExists(const std::string& name)
    {
        auto page = std::make_shared<S3RawListBucketRequest>(account());
        s3test::Completed<Outcome> done;
        page->request(name, std::nullopt, "", std::nullopt, false, [](const std::string&, auto, auto) {},
                      [&done](Outcome error) { done.set(std::move(error)); });
        const Outcome outcome = wait(done);
        EXPECT_TRUE(!outcome || outcome->code == "NoSuchBucket") << describe(outcome);
        return !outcome;
    }
};

// Keys holding a space, "&" and "?" show that the leading "/" of the remote path is dropped and
// the rest becomes the key. A delete of a missing key still counts as success.
TEST_F(S3DeleteServerTest, ObjectDeleteSendsOneDeleteOfExactlyThatKey)
{
    put({"docs/a.txt", "docs/b.txt", "a b&c?.txt"});
    server().clearLog();

    EXPECT_EQ(deleteObject("/docs/a.txt"), std::nullopt);
    EXPECT_EQ(deleteObject("/a b&c?.txt"), std::nullopt);
    // S3 answers 204 for a key that is not there.
    EXPECT_EQ(deleteObject("/docs/missing"), std::nullopt);

    // The log is read before keysIn, because its listing GETs would add records.
    const auto log = server().requestLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "DELETE");
    EXPECT_EQ(log[0].path, "/" + bucket + "/docs/a.txt");
    EXPECT_EQ(log[0].query, "");
    EXPECT_EQ(log[0].status, 204);
    EXPECT_EQ(keysIn(bucket), Keys{"docs/b.txt"});
}

TEST_F(S3DeleteServerTest, ObjectDeleteRefusesAPathWithoutKeyAndReportsServerErrors)
{
    put({"k"});
    server().clearLog();
    // "" and "/" name no key, so they are rejected with InvalidArgument before any request is sent
    // and the log stays empty.
    for (const char* path : {"", "/"}) {
        const Outcome outcome = deleteObject(path);
        ASSERT_TRUE(outcome) << "path \"" << path << "\"";
        EXPECT_EQ(outcome->code, "InvalidArgument");
    }
    EXPECT_TRUE(server().requestLog().empty()) << "nothing may reach the bucket itself";
    EXPECT_TRUE(bucketExists(bucket));

    // An injected 403 must reach the caller with the server's code and message unchanged.
    server().failNth("DELETE", "", 1, 403, "AccessDenied", "Access Denied");
    const Outcome denied = deleteObject("/k");
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->code, "AccessDenied");
    EXPECT_EQ(denied->message, "Access Denied");
}

TEST_F(S3DeleteServerTest, FolderDeleteRemovesTheFolderAndEverythingBelowOnly)
{
    // The neighbours share the text "docs" but not the prefix "docs/", so they must survive. A
    // page size of 1 makes one listing page, and therefore one multi-delete, per key, which is why
    // the POST count equals folder.size().
    const Keys folder{"docs/", "docs/a.txt", "docs/sub/b.txt", "docs/x&y<z>.txt"};
    put(folder);
    put({"docs-x/keep.txt", "docsfile", "other/docs/keep.txt"});
    ASSERT_TRUE(server().setPageSize(1));
    server().clearLog();

    EXPECT_EQ(deleteFolder("/docs/"), std::nullopt);
    EXPECT_EQ(keysIn(bucket), (Keys{"docs-x/keep.txt", "docsfile", "other/docs/keep.txt"}));

    // The listing asks for the prefix without delimiter, first without a marker,
    // then from the last key deleted; the multi-deletes name every key once, in
    // listing order, each escaped once.
    const auto gets = logged("GET");
    ASSERT_GE(gets.size(), 2u);
    EXPECT_EQ(gets[0].path, "/" + bucket);
    EXPECT_EQ(gets[0].query, "prefix=docs%2F");
    // The second page's marker "docs%2F" is the first key listed and deleted.
    EXPECT_EQ(gets[1].query, "marker=docs%2F&prefix=docs%2F");
    const auto posts = logged("POST");
    ASSERT_EQ(posts.size(), folder.size());
    Keys deleted;
    for (const auto& post : posts) {
        // Multi-deletes go to the bucket path with the "delete" query and carry a Content-MD5
        // header.
        EXPECT_EQ(post.path, "/" + bucket + "/");
        EXPECT_EQ(post.query, "delete");
        EXPECT_EQ(post.header("Content-Type"), "application/xml");
        EXPECT_TRUE(post.header("Content-MD5"));
        ASSERT_TRUE(post.bodyText);
        EXPECT_EQ(post.bodyText->rfind(R"(<?xml version="1.0" encoding="UTF-8"?><Delete>)", 0), 0u);
        const Keys named = bodyKeys(post);
        deleted.insert(deleted.end(), named.begin(), named.end());
    }
    EXPECT_EQ(deleted, folder);
    // The fourth POST holds the key with "&", "<" and ">", escaped once.
    EXPECT_EQ(posts[3].bodyText, R"(<?xml version="1.0" encoding="UTF-8"?><Delete>)"
                                 "<Object><Key>docs/x&amp;y&lt;z&gt;.txt</Key></Object></Delete>");
}

// A pageSize of 0 keeps the server's default. Each case uses a fresh bucket, so keys left by the
// previous case cannot leak in.
TEST_F(S3DeleteServerTest, FolderOfSeveralPagesIsGoneCompletely)
{
    struct Case {
        const char* name;
        int pageSize;  // 0: the server's own 1000
        int keys;
    };
    // With the folder's marker object, 10 and 1001 keys leave one key for the last page.
    for (const Case& c : {Case{"pages of 3", 3, 9}, Case{"one past the server's page", 0, 1000}}) {
        SCOPED_TRACE(c.name);
        bucket = testsupport::S3TestServer::uniqueBucketName("pages");
        ASSERT_TRUE(server().createBucket(bucket));
        Keys keys{"big/"};
        for (int i = 0; i < c.keys; ++i)
            keys.push_back("big/" + std::to_string(i) + "/f");
        put(keys);
        put({"big-other/stays"});
        ASSERT_TRUE(server().setPageSize(c.pageSize));
        server().clearLog();

        EXPECT_EQ(deleteFolder("/big/"), std::nullopt);
        EXPECT_EQ(keysIn(bucket), Keys{"big-other/stays"});

        std::size_t deleted = 0;
        for (const auto& post : logged("POST")) {
            const auto named = bodyKeys(post);
            // No single multi-delete may name more keys than MAX_KEYS_PER_DELETE, even when a
            // listing page holds 1000 keys.
            EXPECT_LE(named.size(), S3DeleteFolderProcessor::MAX_KEYS_PER_DELETE);
            deleted += named.size();
        }
        EXPECT_EQ(deleted, keys.size()) << "every key is deleted once";
    }
}

// "docs-x/keep" does not lie under "docs/", so the listing is empty and no multi-delete may be
// sent.
TEST_F(S3DeleteServerTest, EmptyFolderSendsNoDelete)
{
    put({"docs-x/keep"});
    server().clearLog();
    EXPECT_EQ(deleteFolder("/docs/"), std::nullopt);
    EXPECT_TRUE(logged("POST").empty());
    EXPECT_EQ(keysIn(bucket), Keys{"docs-x/keep"});
}

// respondNth replaces the server's answer to a POST with a canned 200 report, so the objects
// themselves are untouched. The first Error in document order becomes the outcome, and a
// non-report root, unparsable text or an Error without Message all give invalidXml.
TEST_F(S3DeleteServerTest, MultiDeleteReportsAreJudged)
{
    const std::string twoFailures = R"(<?xml version="1.0" encoding="UTF-8"?>
<DeleteResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">
<Deleted><Key>a</Key></Deleted>
<Error><Key>b</Key><Code>AccessDenied</Code><Message>Access Denied</Message></Error>
<Error><Key>c</Key><Code>InternalError</Code><Message>We encountered an internal error.</Message></Error>
</DeleteResult>)";
    struct Case {
        const char* name;
        std::string answer;
        Outcome expected;
    };
    const std::vector<Case> cases{
        {"two failures: the first one", twoFailures, S3Error("AccessDenied", "Access Denied")},
        {"all deleted", "<DeleteResult><Deleted><Key>a</Key></Deleted></DeleteResult>", std::nullopt},
        {"no report", "<Done/>", S3Error::invalidXml()},
        {"failure without message", "<DeleteResult><Error><Key>b</Key><Code>X</Code></Error></DeleteResult>",
         S3Error::invalidXml()},
        {"not XML", "<DeleteResult>", S3Error::invalidXml()},
    };
    for (const Case& c : cases) {
        server().respondNth("POST", "", 1, 200, "application/xml", c.answer);
        auto request = std::make_shared<S3DeleteMultipleRequest>(account());
        s3test::Completed<Outcome> done;
        request->request(bucket, std::nullopt, {"a", "b", "c"}, [&done](Outcome error) { done.set(std::move(error)); });
        EXPECT_EQ(wait(done), c.expected) << c.name;
        EXPECT_EQ(done.thread(), std::this_thread::get_id()) << c.name << ": completes on the main queue";
        // Of these rows, only the report that lists failures leaves a deleteResult behind; even
        // the all-deleted report leaves none.
        EXPECT_EQ(request->deleteResult().has_value(), c.answer == twoFailures) << c.name;
        // Clears the canned answer so that it cannot reach the next row.
        server().clearFaults();
    }
}

// One failed key ends the folder delete with that key's error.
TEST_F(S3DeleteServerTest, PerKeyFailureEndsTheFolderAndKeepsTheBucket)
{
    put({"a/1", "a/2"});
    server().respondNth("POST", "", 1, 200, "application/xml",
                        "<DeleteResult><Error><Key>a/2</Key><Code>AccessDenied</Code>"
                        "<Message>Access Denied</Message></Error></DeleteResult>");
    EXPECT_EQ(deleteFolder("/a/"), S3Error("AccessDenied", "Access Denied"));

    // The bucket delete empties the bucket first, so the same per-key failure stops it before the
    // bucket's own DELETE is sent and the bucket stays.
    server().respondNth("POST", "", 1, 200, "application/xml",
                        "<DeleteResult><Error><Key>a/2</Key><Code>AccessDenied</Code>"
                        "<Message>Access Denied</Message></Error></DeleteResult>");
    server().clearLog();
    s3test::Completed<Outcome> done;
    startBucket(done);
    EXPECT_EQ(wait(done), S3Error("AccessDenied", "Access Denied"));
    EXPECT_TRUE(logged("DELETE").empty());
    EXPECT_TRUE(bucketExists(bucket));
}

TEST_F(S3DeleteServerTest, BucketDeleteEmptiesThenDeletesTheBucket)
{
    struct Case {
        const char* name;
        int keys;
    };
    // With a page size of 4, nine keys take listing pages of 4, 4 and 1. The empty case must send
    // no multi-delete at all, yet still exactly one DELETE of the bucket.
    for (const Case& c : {Case{"empty", 0}, Case{"several pages", 9}}) {
        SCOPED_TRACE(c.name);
        bucket = testsupport::S3TestServer::uniqueBucketName("gone");
        ASSERT_TRUE(server().createBucket(bucket));
        for (int i = 0; i < c.keys; ++i)
            put({"f" + std::to_string(i) + "/x"});
        ASSERT_TRUE(server().setPageSize(4));
        server().clearLog();

        s3test::Completed<Outcome> done;
        auto request = startBucket(done);
        EXPECT_EQ(wait(done), std::nullopt);
        EXPECT_EQ(done.thread(), std::this_thread::get_id()) << "completes on the main queue";
        EXPECT_EQ(request->progress(), S3Progress{100.0});

        EXPECT_EQ(logged("POST").empty(), c.keys == 0);
        const auto deletes = logged("DELETE");
        ASSERT_EQ(deletes.size(), 1u);
        EXPECT_EQ(deletes[0].path, "/" + bucket);
        EXPECT_EQ(deletes[0].status, 204);
        // After the delete, listing the bucket must answer NoSuchBucket.
        EXPECT_FALSE(bucketExists(bucket));
    }
}

TEST_F(S3DeleteServerTest, CancelWhileTheBucketIsEmptiedKeepsTheBucket)
{
    put({"x/1", "x/2"});
    // The pattern matches only the bucket listing, not object paths, so emptying stalls on its
    // first page.
    server().stallRequest("GET", "^/" + bucket + "$");
    server().clearLog();

    s3test::Completed<Outcome> done;
    auto request = startBucket(done);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !server().requestLog().empty(); }));
    // While the bucket is being emptied, progress reads as empty.
    EXPECT_FALSE(request->progress()) << "no progress while the bucket is emptied";
    request->cancel();
    const Outcome outcome = wait(done);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->isCanceled()) << describe(outcome);
    // Releases the stall so that keysIn can list afterwards.
    server().clearFaults();

    EXPECT_TRUE(logged("DELETE").empty());
    EXPECT_TRUE(logged("POST").empty());
    EXPECT_EQ(keysIn(bucket), (Keys{"x/1", "x/2"}));

    // Once finished, a cancel changes nothing.
    request->cancel();
    // Pumping gives a late second callback time to arrive; there must still be just one.
    testsupport::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(done.calls(), 1);
}

// Six keys in pages of 2: the first page, "p/0" and "p/1", is deleted, and the test cancels once
// the second listing GET has been logged and held.
TEST_F(S3DeleteServerTest, CancelBetweenPagesStopsTheFolderDelete)
{
    std::vector<std::string> keys;
    for (int i = 0; i < 6; ++i)
        keys.push_back("p/" + std::to_string(i));
    put(keys);
    ASSERT_TRUE(server().setPageSize(2));
    // The second listing page never answers.
    server().stallRequest("GET", "^/" + bucket + "$", 2);

    s3test::Completed<Outcome> done;
    auto processor = startFolder("/p/", done);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return logged("GET").size() == 2; }));
    processor->cancel();
    const Outcome outcome = wait(done);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->isCanceled()) << describe(outcome);
    server().clearFaults();
    // The four keys left show that the first page went and nothing after the cancel.
    EXPECT_EQ(keysIn(bucket), (Keys{"p/2", "p/3", "p/4", "p/5"}));
}

TEST_F(S3DeleteServerTest, AFailedListingEndsTheFolderDelete)
{
    put({"d/1"});
    server().failNth("GET", "^/" + bucket + "$", 1, 500, "InternalError", "boom");
    server().clearLog();
    // value_or turns an unexpected success into a default error, so the code comparison fails
    // instead of dereferencing an empty optional.
    EXPECT_EQ(deleteFolder("/d/").value_or(S3Error()).code, "InternalError");
    EXPECT_TRUE(logged("POST").empty());
    EXPECT_EQ(keysIn(bucket), Keys{"d/1"});
}

}  // namespace
