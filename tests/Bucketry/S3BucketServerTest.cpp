// Bucket operations against the test S3 server: downloads into a sink and into a
// file, and folder creation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Bucketry/S3Bucket.h"
#include "S3MainCompletion.h"
#include "support/LoopbackHttpServer.h"

using testsupport::S3ServerTest;

namespace {

namespace fs = std::filesystem;

// What a bucket call's completion reported: the request it names, and its error (nullopt on
// success).
struct RequestResult {
    std::shared_ptr<S3Request> request;
    std::optional<S3Error> error;
};

// Reads the whole file as bytes, so content comparisons are exact.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class S3BucketServerTest : public S3ServerTest {
protected:
    // The base SetUp runs first because the account and bucket come from the server it prepares.
    // Each test gets its own folder under the temp directory, named after the bucket.
    void SetUp() override
    {
        S3ServerTest::SetUp();
        m_bucket = std::make_shared<S3Bucket>(s3test::accountFor(server()), bucket, "us-east-1");
        m_folder = fs::temp_directory_path() / ("s3bucket-" + bucket);
        fs::create_directories(m_folder);
    }
    // The error_code overload keeps a failed cleanup from throwing out of the fixture.
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Hands start a completion and returns what the completion reported. The lambda holds a copy
    // of done, so a set on that copy must be what the wait below returns. The last check ties the
    // completion's request to the one the call returned.
    template <class Start>
    RequestResult run(Start start)
    {
        s3test::MainCompletion<RequestResult> done;
        const std::shared_ptr<S3Request> returned =
            start([done](std::shared_ptr<S3Request> request, std::optional<S3Error> error) {
                done.set({std::move(request), std::move(error)});
            });
        done.returned();
        const RequestResult result = done.wait();
        EXPECT_EQ(result.request, returned) << "the completion names another request than the one returned";
        return result;
    }

    // The names in the download folder, sorted.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The size of the one temporary file a running download writes, if there is one.
    std::optional<std::uintmax_t> temporarySize() const
    {
        for (const auto& entry : fs::directory_iterator(m_folder)) {
            std::error_code ec;
            const auto size = entry.file_size(ec);
            if (!ec && entry.path().filename().string().ends_with(".download"))
                return size;
        }
        return std::nullopt;
    }

    std::shared_ptr<S3Bucket> m_bucket;
    fs::path m_folder;
};

TEST_F(S3BucketServerTest, DownloadIntoAFileKeepsOnlyASuccessfulBody)
{
    // 200 * 1024 = 204800 bytes of 'c'.
    const std::string content(200 * 1024, 'c');
    ASSERT_TRUE(server().putObject(bucket, "dir/object.bin", content));
    ASSERT_TRUE(server().putObject(bucket, "empty", ""));
    ASSERT_TRUE(server().putObject(bucket, "broken", "never seen"));
    // Only the first GET of "broken" fails, with status 500 and code InternalError. The check asks
    // that the fault was registered.
    ASSERT_GT(server().failNth("GET", "^/" + bucket + "/broken$", 1, 500, "InternalError", "We had a problem"), 0);

    // Each case starts with this text in the target file. The failing cases must leave it as it
    // is; the successful ones replace it, and the empty object leaves an empty file.
    const std::string before = "what was there before";
    struct Case {
        const char* name;
        std::string remotePath;
        std::string content;  // afterwards
        std::optional<std::string> code;
    };
    const std::vector<Case> cases{
        {"an object", "/dir/object.bin", content, std::nullopt},
        {"an empty object", "/empty", "", std::nullopt},
        {"a missing object", "/missing", before, "NoSuchKey"},
        {"a server failure", "/broken", before, "InternalError"},
    };
    for (const Case& c : cases) {
        const fs::path file = m_folder / "download.bin";
        // Rewritten on each pass, so one case's download cannot carry into the next.
        std::ofstream(file) << before;
        const RequestResult result = run([&](auto completion) { return m_bucket->download(c.remotePath, file, completion); });
        // Compares the codes as optionals, so an unexpected success and a wrong code both fail
        // this one check.
        EXPECT_EQ(result.error ? std::optional(result.error->code) : std::nullopt, c.code) << c.name;
        if (c.code) {
            // A non-empty request ID shows the error was read from the server's error document,
            // not produced on the client.
            EXPECT_FALSE(result.error->requestId.empty()) << c.name << ": the error comes from the error document";
        }
        EXPECT_EQ(readFile(file), c.content) << c.name;
        // Only the target is left: no temporary file remains after either success or failure.
        EXPECT_EQ(entries(), std::vector<std::string>{"download.bin"}) << c.name;
        ASSERT_TRUE(result.request) << c.name;
        // Progress ends at 100 percent whether the download succeeded or not.
        EXPECT_EQ(result.request->progress(), S3Progress{100.0}) << c.name;
    }
}

TEST_F(S3BucketServerTest, DownloadIntoASinkGetsTheBodyOnlyOnSuccess)
{
    ASSERT_TRUE(server().putObject(bucket, "k.txt", "some text"));

    const auto good = std::make_shared<s3test::RecordingSink>();
    const RequestResult ok = run([&](auto completion) { return m_bucket->download("/k.txt", good, completion); });
    EXPECT_EQ(ok.error, std::nullopt);
    EXPECT_EQ(good->data(), "some text");

    const auto missing = std::make_shared<s3test::RecordingSink>();
    const RequestResult failed = run([&](auto completion) { return m_bucket->download("/nope.txt", missing, completion); });
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, "NoSuchKey");
    // A failed download makes no write to the sink, not even with the error document's bytes.
    EXPECT_EQ(missing->writes(), 0) << "the error document reached the sink: " << missing->data();
}

TEST_F(S3BucketServerTest, ErrorDocumentsGiveTheirCodeWhateverTheirXmlContentType)
{
    ASSERT_TRUE(server().putObject(bucket, "k.txt", "some text"));
    // The same 403 fault is served under each of these XML content types, with and without a
    // charset parameter.
    for (const std::string type : {"application/xml; charset=utf-8", "text/xml", "application/xml"}) {
        testsupport::S3Fault fault;
        fault.method = "GET";
        fault.pathPattern = "^/" + bucket + "/k\\.txt$";
        fault.status = 403;
        fault.code = "SignatureDoesNotMatch";
        fault.contentType = type;
        ASSERT_GT(server().addFault(fault), 0);
        const auto sink = std::make_shared<s3test::RecordingSink>();
        const RequestResult result = run([&](auto completion) { return m_bucket->download("/k.txt", sink, completion); });
        ASSERT_TRUE(result.error) << type;
        EXPECT_EQ(result.error->code, "SignatureDoesNotMatch") << type;
        EXPECT_FALSE(result.error->requestId.empty()) << type;
        // Cleared so that the next pass's fault is the only one.
        ASSERT_TRUE(server().clearFaults());
    }
}

// While a download runs the target name holds the old file (or nothing); a cancelled
// or broken download leaves it so and takes its temporary file with it.
TEST_F(S3BucketServerTest, ACanceledOrBrokenDownloadLeavesTheOldFile)
{
    // 10 * 1024 * 1024 = 10485760 bytes. The cut comes at 5242880, halfway through.
    const std::size_t size = 10 * 1024 * 1024;
    const std::size_t brokenAt = 5 * 1024 * 1024;
    ASSERT_TRUE(server().putObject(bucket, "big.bin", std::string(size, 'd')));
    // 3000 bytes of 'o' mark the old file, which the download must not damage.
    const std::string oldContent(3000, 'o');
    struct Case {
        const char* name;
        bool oldFile;
        bool cancel;  // else the server cuts the answer
    };
    for (const Case c : {Case{"cancelled, no old file", false, true}, Case{"cancelled over a file", true, true},
                         Case{"broken over a file", true, false}}) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_folder / "big.bin";
        fs::remove(file);
        if (c.oldFile)
            std::ofstream(file, std::ios::binary) << oldContent;
        if (c.cancel) {
            // The server stalls the first GET after size / 4 = 2621440 bytes. That is what lets
            // the progress below reach 25 percent and hold short of 100.
            ASSERT_GT(server().stall("GET", "^/" + bucket + "/big\\.bin$", 1, size / 4), 0);
        } else {
            // The first GET's answer is cut off after brokenAt bytes, so the download fails midway
            // with no cancel.
            ASSERT_GT(server().cut("GET", "^/" + bucket + "/big\\.bin$", 1, brokenAt), 0);
        }

        s3test::MainCompletion<RequestResult> done;
        // Kept so the test can read its progress and cancel it while the body is still arriving.
        const auto request = m_bucket->download("/big.bin", file, [done](std::shared_ptr<S3Request> request,
                                                                         std::optional<S3Error> error) {
            done.set({std::move(request), std::move(error)});
        });
        done.returned();
        if (c.cancel) {
            // Pumps the main loop until a quarter has arrived. The stall keeps the download
            // running, so the cancel hits it before it ends.
            ASSERT_TRUE(testsupport::pumpUntil([&] {
                const auto progress = request->progress();
                return progress && progress->percent >= 25.0;
            })) << "the first quarter never arrived";
            // While the download runs, data goes to a temporary file beside the target. The target
            // meanwhile keeps the old content or stays absent.
            EXPECT_TRUE(temporarySize()) << "no temporary file beside the target";
            EXPECT_EQ(fs::exists(file), c.oldFile);
            if (c.oldFile) {
                EXPECT_EQ(readFile(file), oldContent);
            }
            ASSERT_TRUE(request->progress());
            EXPECT_LT(request->progress()->percent, 100.0);
            request->cancel();
        }
        // Both a cancel and a cut must reach the completion as an error. Only the cancel is
        // checked for its kind.
        const RequestResult result = done.wait();
        ASSERT_TRUE(result.error);
        if (c.cancel) {
            EXPECT_TRUE(result.error->isCanceled()) << result.error->description();
        }
        // Progress still ends at 100 percent after a failure.
        EXPECT_EQ(request->progress(), S3Progress{100.0});
        EXPECT_EQ(fs::exists(file), c.oldFile) << "a partial file would pass for the object";
        if (c.oldFile) {
            EXPECT_EQ(readFile(file), oldContent);
        }
        // The temporary file is gone as well: the folder holds either the old file alone or
        // nothing.
        EXPECT_EQ(entries(), c.oldFile ? std::vector<std::string>{"big.bin"} : std::vector<std::string>{});
        // Cleared so the next pass starts without the previous stall or cut.
        ASSERT_TRUE(server().clearFaults());
    }
}

TEST_F(S3BucketServerTest, DownloadIntoAMissingFolderFailsAtOnceAndSendsNothing)
{
    ASSERT_TRUE(server().putObject(bucket, "k.txt", "some text"));
    // The parent folder does not exist, so the target file cannot be created.
    const fs::path file = m_folder / "no-such-folder" / "k.txt";
    const RequestResult result = run([&](auto completion) { return m_bucket->download("/k.txt", file, completion); });
    // The failure arrives through the completion, with an S3EmptyRequest as the request. No file
    // is made and the server log stays empty.
    EXPECT_EQ(result.error, S3Error::fileCreationError());
    EXPECT_TRUE(std::dynamic_pointer_cast<S3EmptyRequest>(result.request));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(server().requestLog().empty());
}

// A path without its leading "/" would address another bucket ("/" + bucket + path);
// such inputs, and a missing sink, fail through the completion with nothing sent.
TEST_F(S3BucketServerTest, BadInputsFailThroughTheCompletionWithNothingSent)
{
    // Starts one case with a fresh completion and returns the error it reported.
    const auto errorOf = [&](auto start) {
        s3test::MainCompletion<std::optional<S3Error>> done;
        start(done);
        done.returned();
        return done.wait();
    };
    // Adapts an error-only completion to the (request, error) shape that download, remove and
    // createDirectory call.
    const auto byRequest = [](const s3test::MainCompletion<std::optional<S3Error>>& done) {
        return [done](std::shared_ptr<S3Request>, std::optional<S3Error> error) { done.set(std::move(error)); };
    };
    const auto sink = std::make_shared<s3test::RecordingSink>();
    const std::string policy = "<AccessControlPolicy><Owner><ID>id</ID></Owner><AccessControlList/></AccessControlPolicy>";
    // The write case needs a parsed list. This policy parses because it has an owner ID and an
    // empty list.
    const auto [acl, aclError] = S3ACL::parse(S3Bytes(policy.begin(), policy.end()));
    ASSERT_TRUE(acl) << aclError->description();
    // Each path lacks its leading "/", except "download without a sink", which has a good path but
    // a null sink. Each case must fail with CODE_INVALID_ARGUMENT, delivered through the
    // completion.
    const std::vector<std::pair<const char*, std::function<void(const s3test::MainCompletion<std::optional<S3Error>>&)>>>
        cases{
            {"list", [&](const auto& done) {
                 m_bucket->list("docs/", [done](std::shared_ptr<S3Request>, std::vector<S3File>,
                                                std::optional<S3Error> error) { done.set(std::move(error)); });
             }},
            {"download", [&](const auto& done) { m_bucket->download("k.txt", sink, byRequest(done)); }},
            {"download without a sink", [&](const auto& done) { m_bucket->download("/k.txt", nullptr, byRequest(done)); }},
            {"download into a file", [&](const auto& done) {
                 m_bucket->download("k.txt", m_folder / "k.txt", byRequest(done));
             }},
            {"delete", [&](const auto& done) { m_bucket->remove("k.txt", byRequest(done)); }},
            {"folder delete", [&](const auto& done) { m_bucket->remove("docs/", byRequest(done)); }},
            {"create folder", [&](const auto& done) { m_bucket->createDirectory("docs", byRequest(done)); }},
            {"read access list", [&](const auto& done) {
                 m_bucket->getACL("k.txt", [done](std::shared_ptr<const S3ACL>, std::optional<S3Error> error) {
                     done.set(std::move(error));
                 });
             }},
            {"write access list", [&](const auto& done) {
                 m_bucket->setACL("k.txt", *acl, [done](std::optional<S3Error> error) { done.set(std::move(error)); });
             }},
        };
    for (const auto& [name, start] : cases) {
        const std::optional<S3Error> error = errorOf(start);
        ASSERT_TRUE(error) << name;
        EXPECT_EQ(error->code, S3Error::CODE_INVALID_ARGUMENT) << name;
    }
    // No case sent a request, and the download into a file created nothing in the folder.
    EXPECT_TRUE(server().requestLog().empty());
    EXPECT_TRUE(entries().empty());
}

TEST_F(S3BucketServerTest, CreateDirectoryPutsAnEmptyObjectWithOneMoreSlash)
{
    struct Case {
        std::string remotePath;
        std::string key;
        bool stored;  // s3rver routes no key with an empty path segment; the log still shows what went out
    };
    // createDirectory appends a "/" to the path. "/docs" becomes the key "/docs/", and "/docs/"
    // gets one more, going out as "/docs//".
    const std::vector<Case> cases{
        {"/docs", "/docs/", true},
        {"/a/b", "/a/b/", true},
        {"/docs/", "/docs//", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(server().clearLog());
        const RequestResult result = run([&](auto completion) { return m_bucket->createDirectory(c.remotePath, completion); });
        // The error is checked only where the test server stores the key. For "/docs//" the log
        // alone shows what was sent.
        if (c.stored) {
            EXPECT_EQ(result.error, std::nullopt) << c.remotePath << ": " << result.error->description();
        }
        const auto log = server().requestLog();
        // Each path sends exactly one PUT, with no query and an empty body.
        ASSERT_EQ(log.size(), 1u) << c.remotePath;
        EXPECT_EQ(log[0].method, "PUT") << c.remotePath;
        EXPECT_EQ(log[0].path, "/" + bucket + c.key) << c.remotePath;
        EXPECT_EQ(log[0].query, "") << c.remotePath;
        EXPECT_EQ(log[0].bodySize, 0u) << c.remotePath;
    }

    // The folder marker is there to be read.
    const auto sink = std::make_shared<s3test::RecordingSink>();
    // Downloading the "/docs/" marker succeeds, with an empty body.
    const RequestResult marker = run([&](auto completion) { return m_bucket->download("/docs/", sink, completion); });
    EXPECT_EQ(marker.error, std::nullopt);
    EXPECT_EQ(sink->data(), "");
}

TEST_F(S3BucketServerTest, ListDeleteAndAccessListsGoThroughTheBucket)
{
    // "docs/" and "docs-x/" share leading text, and the listing must keep them apart as two
    // folders.
    ASSERT_TRUE(server().putObjects(bucket, {{"docs/a.txt", "a"}, {"docs/b/c.txt", "c"}, {"docs-x/keep.txt", "k"},
                                             {"top.txt", "top"}}));
    // Lists one folder and returns its entry names, with "/" added to folder names.
    const auto listNames = [&](const std::string& remotePath) {
        s3test::MainCompletion<std::pair<std::vector<S3File>, std::optional<S3Error>>> done;
        const auto returned = m_bucket->list(remotePath, [done](std::shared_ptr<S3Request>, std::vector<S3File> files,
                                                                std::optional<S3Error> error) {
            done.set({std::move(files), std::move(error)});
        });
        done.returned();
        const auto [files, error] = done.wait();
        EXPECT_TRUE(returned);
        EXPECT_EQ(error, std::nullopt);
        std::vector<std::string> names;
        for (const S3File& file : files)
            names.push_back(file.name + (file.isDirectory ? "/" : ""));
        return names;
    };
    EXPECT_EQ(listNames("/"), (std::vector<std::string>{"docs/", "docs-x/", "top.txt"}));
    EXPECT_EQ(listNames("/docs/"), (std::vector<std::string>{"a.txt", "b/"}));

    // Without its last "/" a folder path names one object, which is not there.
    EXPECT_EQ(run([&](auto completion) { return m_bucket->remove("/docs", completion); }).error, std::nullopt);
    EXPECT_EQ(listNames("/docs/"), (std::vector<std::string>{"a.txt", "b/"}));
    EXPECT_EQ(run([&](auto completion) { return m_bucket->remove("/top.txt", completion); }).error, std::nullopt);
    // Removing "/docs/" takes the whole folder, including docs/b/c.txt, and leaves docs-x
    // untouched. top.txt was removed just before.
    EXPECT_EQ(run([&](auto completion) { return m_bucket->remove("/docs/", completion); }).error, std::nullopt);
    EXPECT_EQ(listNames("/"), (std::vector<std::string>{"docs-x/"}));

    s3test::MainCompletion<std::pair<std::shared_ptr<const S3ACL>, std::optional<S3Error>>> read;
    m_bucket->getACL("/docs-x/keep.txt", [read](std::shared_ptr<const S3ACL> acl, std::optional<S3Error> error) {
        read.set({std::move(acl), std::move(error)});
    });
    read.returned();
    const auto [acl, readError] = read.wait();
    ASSERT_TRUE(acl) << readError->description();

    // Adds a read grant for everyone to the list that was read, keeping its owner and existing
    // grants.
    auto grants = acl->grants();
    grants.emplace_back(std::make_shared<S3ACL::GranteeGroup>(S3ACL::GranteeGroupType::allUsers), S3ACL::Permission::read);
    ASSERT_TRUE(server().clearLog());
    s3test::MainCompletion<std::optional<S3Error>> written;
    m_bucket->setACL("/docs-x/keep.txt", S3ACL(acl->owner(), grants),
                     [written](std::optional<S3Error> error) { written.set(std::move(error)); });
    written.returned();
    EXPECT_EQ(written.wait(), std::nullopt);
    const auto log = server().requestLog();
    // The write goes out as one request, on the object's path, with the "acl" query.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "/" + bucket + "/docs-x/keep.txt");
    EXPECT_EQ(log[0].query, "acl");
}

TEST_F(S3BucketServerTest, UploadOfALocalFileComesBackByDownload)
{
    struct Upload {
        std::shared_ptr<S3Request> request;
        std::optional<S3UploadFileResponse> response;
        std::optional<S3Error> error;
    };
    const auto upload = [&](const fs::path& localPath, const std::string& remotePath) {
        s3test::MainCompletion<Upload> done;
        const auto returned = m_bucket->upload(localPath, remotePath,
                                               [done](std::shared_ptr<S3Request> request,
                                                      std::optional<S3UploadFileResponse> response,
                                                      std::optional<S3Error> error) {
            done.set({std::move(request), std::move(response), std::move(error)});
        });
        done.returned();
        const Upload result = done.wait();
        EXPECT_EQ(result.request, returned);
        return result;
    };

    // 100 * 1024 + 7 = 102407 bytes, which the upload response must report as its size.
    const std::string content(100 * 1024 + 7, 'u');
    const fs::path source = m_folder / "source.bin";
    {
        std::ofstream out(source, std::ios::binary);
        out << content;
    }
    const Upload sent = upload(source, "/up/source.bin");
    ASSERT_EQ(sent.error, std::nullopt) << sent.error->description();
    ASSERT_TRUE(sent.response);
    EXPECT_EQ(sent.response->size, content.size());

    const fs::path back = m_folder / "back.bin";
    // Downloading into another file must bring back the same bytes.
    EXPECT_EQ(run([&](auto completion) { return m_bucket->download("/up/source.bin", back, completion); }).error,
              std::nullopt);
    EXPECT_EQ(readFile(back), content);

    ASSERT_TRUE(server().clearLog());
    // A missing source file fails with fileOpenError and no response. The request is an
    // S3EmptyRequest and nothing reaches the server.
    const Upload missing = upload(m_folder / "no-such-file", "/up/missing.bin");
    EXPECT_EQ(missing.error, S3Error::fileOpenError());
    EXPECT_EQ(missing.response, std::nullopt);
    EXPECT_TRUE(std::dynamic_pointer_cast<S3EmptyRequest>(missing.request));
    EXPECT_TRUE(server().requestLog().empty());
}

// Keys that a server rebuilds from their decoded form, or that hold the separators of a
// URL text, with both signature versions: upload, list, download byte-exact, folder delete.
TEST_F(S3BucketServerTest, AwkwardKeysRoundTripWithBothSignatureVersions)
{
    // Names with combining accents, "?", "&", "=", "#", "%", "+" and a space. Some hold a "/", so
    // their listing goes to a subfolder.
    const std::vector<std::string> names{"e\u0301.txt", "d/?x", "a/\u0301b", "q?m&a=b#c", "50% + \u00E9"};
    // Each name goes through both signature versions, each version using its own S3Bucket on the
    // same server bucket.
    for (const S3SignVersion version : {S3SignVersion::v4, S3SignVersion::v2}) {
        const char* label = version == S3SignVersion::v4 ? "v4" : "v2";
        S3Info info = s3test::accountFor(server());
        info.signVersion = version;
        const auto target = std::make_shared<S3Bucket>(info, bucket, "us-east-1");
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(label) + " key " + name);
            const std::string content = "content of " + name;
            // The one local source file is rewritten with each name's own content.
            const fs::path source = m_folder / "source";
            std::ofstream(source, std::ios::binary) << content;
            s3test::MainCompletion<std::optional<S3Error>> uploaded;
            target->upload(source, "/" + name,
                           [uploaded](std::shared_ptr<S3Request>, std::optional<S3UploadFileResponse>,
                                      std::optional<S3Error> error) { uploaded.set(std::move(error)); });
            uploaded.returned();
            const auto uploadError = uploaded.wait();
            ASSERT_EQ(uploadError, std::nullopt) << uploadError->description();

            // The listing folder is the part up to the last "/". For example, "d/?x" lists "/d/"
            // and looks for "?x", while "q?m&a=b#c" has no "/" and is looked for in "/".
            const size_t slash = name.rfind('/');
            const std::string folder = slash == std::string::npos ? "/" : "/" + name.substr(0, slash + 1);
            s3test::MainCompletion<std::pair<std::vector<S3File>, std::optional<S3Error>>> listed;
            target->list(folder, [listed](std::shared_ptr<S3Request>, std::vector<S3File> files,
                                          std::optional<S3Error> error) { listed.set({std::move(files), error}); });
            listed.returned();
            const auto [files, listError] = listed.wait();
            ASSERT_EQ(listError, std::nullopt) << listError->description();
            const std::string leaf = name.substr(slash == std::string::npos ? 0 : slash + 1);
            // The listing must return the leaf name in the same form it was uploaded with.
            EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const S3File& f) { return f.name == leaf; }));

            const auto sink = std::make_shared<s3test::RecordingSink>();
            const RequestResult got = run([&](auto completion) { return target->download("/" + name, sink, completion); });
            ASSERT_EQ(got.error, std::nullopt) << got.error->description();
            EXPECT_EQ(sink->data(), content);
        }
        // Removing "/" deletes everything in the bucket. storedObject then checks on the server
        // itself that none of the keys remain.
        const RequestResult emptied = run([&](auto completion) { return target->remove("/", completion); });
        EXPECT_EQ(emptied.error, std::nullopt) << label << ": " << emptied.error->description();
        for (const std::string& name : names)
            EXPECT_EQ(s3test::storedObject(server(), bucket, name), std::nullopt) << label << " key " << name;
    }
}

TEST(S3Bucket, AnUnreachableServerGivesThePlatformsCode)
{
    S3Info info;
    info.isCompatible = true;
    info.accessKeyID = "key";
    info.secretAccessKey = "secret";
    info.useSecure = false;
    info.endPoint = "127.0.0.1";
    // Nothing listens on this closed loopback port, so the connection fails before any HTTP
    // exchange.
    info.port = testsupport::closedLoopbackPort();
    const auto bucket = std::make_shared<S3Bucket>(info, "b", "us-east-1");
    s3test::MainCompletion<std::optional<S3Error>> done;
    bucket->download("/k", std::make_shared<s3test::RecordingSink>(),
                     [done](std::shared_ptr<S3Request>, std::optional<S3Error> error) { done.set(std::move(error)); });
    done.returned();
    const auto error = done.wait();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, S3Error::CODE_NETWORK_ERROR);
    // The network error keeps the platform's cannot-connect code alongside its own code.
    EXPECT_EQ(error->platformCode, platform::URL_ERROR_CANNOT_CONNECT_TO_HOST) << error->description();
}

TEST(S3Bucket, DescriptionNamesTheClassAndTheBucket)
{
    const S3Bucket bucket(S3Info{}, "photos", "eu-west-1");
    // The description is "Bucketry.S3Bucket:" followed by the bucket name; name and region come
    // back as given.
    EXPECT_EQ(bucket.description(), "Bucketry.S3Bucket:photos");
    EXPECT_EQ(bucket.name(), "photos");
    EXPECT_EQ(bucket.regionName(), "eu-west-1");
}

}  // namespace
