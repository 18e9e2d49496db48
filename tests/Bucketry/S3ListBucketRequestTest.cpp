// The folder listing against the test S3 server: names inside the folder, folders,
// paging with every entry once, failures on a later page, a page cut short that
// brings nothing, and cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "Bucketry/S3ListBucketPage.h"
#include "Bucketry/S3ListBucketRequest.h"
#include "S3TestAccount.h"

using testsupport::S3LogRecord;
using testsupport::S3ServerTest;

namespace {

using Result = std::pair<std::vector<S3File>, std::optional<S3Error>>;

// Built on S3ServerTest, which supplies server() and bucket. The helpers start a listing, wait for
// its single completion, and read back which listing GETs reached the server.
class S3ListBucketRequestTest : public S3ServerTest {
protected:
    // Returns the request so the caller can hold or cancel it. done is captured by reference, so
    // it must outlive the request.
    std::shared_ptr<S3ListBucketRequest> start(const std::string& remotePath, s3test::Completed<Result>& done)
    {
        auto listing = std::make_shared<S3ListBucketRequest>(s3test::accountFor(server()));
        listing->request(bucket, std::nullopt, remotePath, [&done](std::vector<S3File> files, std::optional<S3Error> error) {
            done.set({std::move(files), std::move(error)});
        });
        return listing;
    }

    // Blocks until the completion arrives. On a timeout it records a failure and returns an empty
    // result rather than reading an unset value.
    Result list(const std::string& remotePath)
    {
        s3test::Completed<Result> done;
        start(remotePath, done);
        EXPECT_TRUE(done.wait()) << "the listing of " << remotePath << " did not complete";
        EXPECT_EQ(done.calls(), 1);
        return done.done() ? done.value() : Result{};
    }

    // The listing GETs the server received, oldest first.
    std::vector<S3LogRecord> listingRequests()
    {
        std::vector<S3LogRecord> gets;
        // Only GETs on the bucket root are listings; uploads and other requests in the log are
        // skipped.
        for (const auto& record : server().requestLog())
            if (record.method == "GET" && record.path == "/" + bucket)
                gets.push_back(record);
        return gets;
    }

    static std::vector<std::string> names(const std::vector<S3File>& files)
    {
        std::vector<std::string> out;
        // Folders get a trailing slash, so a file and a folder of the same name differ in the
        // printed list.
        for (const auto& file : files)
            out.push_back(file.isDirectory ? file.name + "/" : file.name);
        return out;
    }
};

TEST_F(S3ListBucketRequestTest, FolderListsItsFilesAndSubfoldersButNotItself)
{
    // a/ is the folder's own object, ab/c shares the letter but not the prefix a/, and b.txt sits
    // at the top.
    for (const auto& [key, data] : std::vector<std::pair<std::string, std::string>>{
             {"a/", ""}, {"a/x.txt", "hello"}, {"a/y/z.txt", "zz"}, {"b.txt", "b"}, {"ab/c", "c"}})
        ASSERT_TRUE(server().putObject(bucket, key, data));

    const auto [files, error] = list("/a/");
    ASSERT_FALSE(error) << error->description();
    // a/ itself is left out and a/y/z.txt shows only as the folder y, so two entries remain.
    ASSERT_EQ(files.size(), 2u) << ::testing::PrintToString(names(files));
    EXPECT_FALSE(files[0].isDirectory);
    EXPECT_EQ(files[0].name, "x.txt");
    EXPECT_EQ(files[0].size, 5u);
    ASSERT_TRUE(files[0].modified);
    const auto now = std::chrono::system_clock::now();
    // The server sets the time at upload, so it only has to be within an hour of now.
    EXPECT_LT(*files[0].modified, now + std::chrono::hours(1));
    EXPECT_GT(*files[0].modified, now - std::chrono::hours(1));
    EXPECT_EQ(files[1], S3File(true, "y"));

    // One page: prefix and marker both the folder, "/" as delimiter, nothing else.
    const auto gets = listingRequests();
    ASSERT_EQ(gets.size(), 1u);
    // The parameters come sorted by name, with / escaped as %2F; the marker is the folder key
    // itself, so the listing starts after a/.
    EXPECT_EQ(gets[0].query, "delimiter=%2F&marker=a%2F&prefix=a%2F");

    const auto [top, topError] = list("/");
    ASSERT_FALSE(topError) << topError->description();
    EXPECT_EQ(names(top), (std::vector<std::string>{"a/", "ab/", "b.txt"}));
    // At the top level the prefix and the marker are both empty, and ab is listed apart from a,
    // because only / splits names.
    EXPECT_EQ(listingRequests().back().query, "delimiter=%2F&marker=&prefix=");
}

TEST_F(S3ListBucketRequestTest, EveryEntryComesOnceWhateverThePageSize)
{
    // Folders that sort between, before and after the files, names in both letter
    // cases, and a file and a folder of one name.
    const std::vector<std::string> keys{
        "d/B.txt", "d/a.txt", "d/c/1", "d/c/2", "d/c/3", "d/C2.txt", "d/e/", "d/e/f/g", "d/n", "d/n/x",
        "d/z/1", "d/z/2", "d/Z.txt", "d/0/x", "d/é.txt",
    };
    for (const auto& key : keys)
        ASSERT_TRUE(server().putObject(bucket, key, key));
    // The order ignores letter case, and n appears once, written as a file name.
    const std::vector<std::string> expected{"0/", "a.txt", "B.txt", "c/", "C2.txt", "e/", "n", "z/", "Z.txt", "é.txt"};

    // 11 entries as the server counts them ("n" and "n/" are two); a common prefix
    // that sorts after a page's last key is delivered again by the next page.
    for (const int pageSize : {0, 1, 2, 3}) {
        // A page size of 0 is counted below as a single page, and larger sizes need at least a
        // rounded-up share of the 11 entries.
        ASSERT_TRUE(server().setPageSize(pageSize));
        ASSERT_TRUE(server().clearLog());
        const auto [files, error] = list("/d/");
        ASSERT_FALSE(error) << "page size " << pageSize << ": " << error->description();
        auto got = names(files);
        // "n" is a file and a folder; whichever came first stays, once.
        const auto n = std::find_if(got.begin(), got.end(), [](const auto& name) { return name == "n" || name == "n/"; });
        ASSERT_NE(n, got.end());
        *n = "n";
        EXPECT_EQ(got, expected) << "page size " << pageSize;
        const auto gets = listingRequests();
        // Rounded-up division: page size 2 gives (11 + 1) / 2 = 6 requests at least, and page size
        // 3 gives (11 + 2) / 3 = 4.
        const size_t fewest = pageSize == 0 ? 1 : (11 + pageSize - 1) / pageSize;
        EXPECT_GE(gets.size(), fewest) << "page size " << pageSize;
        // Each next page asks past the last key delivered.
        for (size_t i = 1; i < gets.size(); ++i)
            EXPECT_NE(gets[i].query, gets[i - 1].query) << "page size " << pageSize;
    }
}

TEST_F(S3ListBucketRequestTest, PagesHandedOutOnTheWayMakeUpTheFinalList)
{
    const std::vector<std::string> keys{"d/B.txt", "d/a.txt", "d/c/1", "d/c/2", "d/C2.txt", "d/n",
                                        "d/n/x",   "d/z/1",   "d/Z.txt", "d/0/x", "d/é.txt"};
    for (const auto& key : keys)
        ASSERT_TRUE(server().putObject(bucket, key, key));
    // Orders files by the page parser's sortKey, the order the final list is compared in below.
    const auto byName = [](const S3File& a, const S3File& b) {
        return S3ListBucketPage::sortKey(a.name) < S3ListBucketPage::sortKey(b.name);
    };

    struct Case {
        int pageSize;
        int failingPage;  // 0: none
    };
    // Four page sizes without a failure, then page size 2 with the third listing GET answered by a
    // 500.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{2, 3}}) {
        SCOPED_TRACE("page size " + std::to_string(c.pageSize) + ", failing page " + std::to_string(c.failingPage));
        ASSERT_TRUE(server().reset());
        ASSERT_TRUE(server().setPageSize(c.pageSize));
        if (c.failingPage) {
            ASSERT_TRUE(server().failNth("GET", "^/" + bucket + "$", c.failingPage, 500, "InternalError"));
        }

        // The page handler may run on another thread than the one waiting, so pages and the flag
        // are guarded by mutex.
        std::mutex mutex;
        std::vector<std::vector<S3File>> pages;
        bool pageAfterCompletion = false;
        s3test::Completed<Result> done;
        auto listing = std::make_shared<S3ListBucketRequest>(s3test::accountFor(server()));
        listing->setPageHandler([&](std::vector<S3File> page) {
            std::lock_guard lock(mutex);
            // Becomes true if any page arrives after the final completion was already set.
            pageAfterCompletion = pageAfterCompletion || done.done();
            pages.push_back(std::move(page));
        });
        listing->request(bucket, std::nullopt, "/d/", [&done](std::vector<S3File> files, std::optional<S3Error> error) {
            done.set({std::move(files), std::move(error)});
        });
        ASSERT_TRUE(done.wait());
        // Locks before reading pages, so no handler call can still be writing to them.
        std::lock_guard lock(mutex);
        EXPECT_FALSE(pageAfterCompletion);
        // One call per page read well, each in the final order, no name twice.
        const std::size_t gets = listingRequests().size();
        // A failed GET hands out no page, so there is one page fewer than requests.
        EXPECT_EQ(pages.size(), c.failingPage ? gets - 1 : gets);
        std::vector<S3File> gathered;
        std::set<std::string> seen;
        for (const auto& page : pages) {
            EXPECT_TRUE(std::is_sorted(page.begin(), page.end(), byName)) << ::testing::PrintToString(names(page));
            for (const auto& file : page) {
                EXPECT_TRUE(seen.insert(file.name).second) << file.name;
                gathered.push_back(file);
            }
        }
        const auto& [files, error] = done.value();
        if (c.failingPage) {
            EXPECT_TRUE(error);
            // Once a page fails, the completion carries only the error, even though earlier pages
            // were already handed out.
            EXPECT_TRUE(files.empty());
            continue;
        }
        ASSERT_FALSE(error) << error->description();
        // Pages are each sorted and together hold every name once, so merging them in the same
        // order must give exactly the final list.
        std::stable_sort(gathered.begin(), gathered.end(), byName);
        EXPECT_EQ(gathered, files);
    }
}

TEST_F(S3ListBucketRequestTest, FailureOnALaterPageGivesOnlyTheError)
{
    for (const auto& key : {"f/1", "f/2", "f/3"})
        ASSERT_TRUE(server().putObject(bucket, key, "x"));
    ASSERT_TRUE(server().setPageSize(1));
    // The second listing GET fails with 503. The entry from the first page is dropped, and the
    // server's own code and message come back.
    ASSERT_TRUE(server().failNth("GET", "^/" + bucket + "$", 2, 503, "SlowDown", "Reduce your request rate."));

    const auto [files, error] = list("/f/");
    EXPECT_TRUE(files.empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, "SlowDown");
    EXPECT_EQ(error->message, "Reduce your request rate.");
    // No third request is made after the failure.
    EXPECT_EQ(listingRequests().size(), 2u);
}

TEST_F(S3ListBucketRequestTest, BrokenPagesEndTheListing)
{
    // The start of a page that claims more pages follow; each case completes it.
    const std::string page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult>"
                             "<IsTruncated>true</IsTruncated>";
    struct Case {
        const char* name;
        std::string firstPage;
        std::string laterPage;
        S3Error error;
        size_t requests;
    };
    const std::vector<Case> cases{
        // Without a key there is no marker to go on with: asking again would loop.
        {"truncated and empty", page + "</ListBucketResult>", "", S3Error::invalidResponse(), 1},
        {"truncated, then truncated with nothing new",
         page + "<Contents><Key>g/1</Key><Size>1</Size><LastModified>x</LastModified></Contents></ListBucketResult>",
         page + "</ListBucketResult>", S3Error::invalidResponse(), 2},
        {"entry without size", page + "<Contents><Key>g/1</Key><LastModified>x</LastModified></Contents></ListBucketResult>",
         "", S3Error::invalidXml(), 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(server().reset());
        const std::string path = "^/" + bucket + "$";
        // Only the numbered request gets the scripted reply, and a second page is scripted only
        // where a case needs one.
        ASSERT_TRUE(server().respondNth("GET", path, 1, 200, "application/xml", c.firstPage));
        if (!c.laterPage.empty()) {
            ASSERT_TRUE(server().respondNth("GET", path, 2, 200, "application/xml", c.laterPage));
        }
        const auto [files, error] = list("/g/");
        EXPECT_TRUE(files.empty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // The request counts show the listing stops at the broken page rather than asking again.
        EXPECT_EQ(listingRequests().size(), c.requests) << c.name;
    }
}

TEST_F(S3ListBucketRequestTest, CancelEndsWithCanceledAndFullProgress)
{
    ASSERT_TRUE(server().putObject(bucket, "h/1", "x"));
    ASSERT_TRUE(server().stallRequest("GET", "^/" + bucket + "$"));

    s3test::Completed<Result> done;
    auto listing = start("/h/", done);
    // Before any page has arrived the progress is 0.
    EXPECT_EQ(listing->progress(), S3Progress{0.0});
    // Waits until the stalled GET reaches the server, so the cancel meets a request in flight.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return listingRequests().size() == 1; }));
    listing->cancel();
    ASSERT_TRUE(done.wait());
    EXPECT_TRUE(done.value().first.empty());
    ASSERT_TRUE(done.value().second);
    EXPECT_TRUE(done.value().second->isCanceled());
    // Even a canceled listing ends at a progress of 100.
    EXPECT_EQ(listing->progress(), S3Progress{100.0});

    // A cancel before the start stops the listing before its first page.
    ASSERT_TRUE(server().clearLog());
    s3test::Completed<Result> early;
    auto canceled = std::make_shared<S3ListBucketRequest>(s3test::accountFor(server()));
    // A cancel before request still gets exactly one completion, with canceled, and no GET is
    // sent.
    canceled->cancel();
    canceled->request(bucket, std::nullopt, "/h/", [&early](std::vector<S3File> files, std::optional<S3Error> error) {
        early.set({std::move(files), std::move(error)});
    });
    ASSERT_TRUE(early.wait());
    EXPECT_EQ(early.value().second, S3Error::canceled());
    EXPECT_TRUE(listingRequests().empty());
}

}  // namespace
