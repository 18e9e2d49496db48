// The thumbnail downloader: from an in-memory storage and from the test S3 server into
// the entry's thumbnail file, its failures, and its log lines.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include "s3storage/AmazonS3StorageRootItem.h"
#include "support/LogCapture.h"
#include "support/MemoryStorage.h"
#include "support/S3TestServer.h"
#include "tests/accountwindow/HistoryTestSupport.h"

namespace {

using namespace historytest;
using testsupport::MemoryStorage;
using testsupport::pumpUntil;

// The account the fixture registers a root for; every entry names it.
constexpr const char* ACCOUNT_ID = "ACC-1";
// The thumbnail file is named by this identifier plus ".dat".
constexpr const char* ENTRY_ID = "5F0C1E2D-3A4B-4C5D-8E9F-0A1B2C3D4E5F";

// The remote path appears in the log lines; the default is the one the failure lines expect.
std::shared_ptr<History> entry(const std::optional<std::string>& thumbnailPath,
                               const std::optional<std::string>& remotePath = "photos/2017/beach.jpg",
                               const std::string& id = ENTRY_ID)
{
    const History plain(std::nullopt, History::Action::upload, ACCOUNT_ID, remotePath, date("2017/05/01 10:00:00"),
                        thumbnailPath, {"en", "ja"}, std::nullopt);
    return std::make_shared<HistoryStore::InternalHistory>(plain, id);
}

StorageBytes bytes(const std::string& text)
{
    return StorageBytes(text.begin(), text.end());
}

// The completions of one downloader.
struct Completions {
    std::vector<bool> results;
    // starting is true only while start() runs, so a completion that fires synchronously sets
    // calledInsideStart, and once set it stays set.
    bool calledInsideStart = false;
    bool starting = false;

    void start(HistoryThumbnailDownloader& downloader)
    {
        starting = true;
        downloader.start([this](bool success) {
            calledInsideStart = calledInsideStart || starting;
            results.push_back(success);
        });
        starting = false;
    }
    // Waits for the completion, then for a block queued after it, so that a second
    // completion would have shown.
    bool wait()
    {
        // Waits up to 30 seconds, which leaves room for downloads from the test S3 server.
        if (!pumpUntil([this] { return !results.empty(); }, std::chrono::seconds(30)))
            return false;
        bool after = false;
        platform::DispatchQueue::main()->async([&after] { after = true; });
        return pumpUntil([&after] { return after; });
    }
};

std::string failedLine(const std::string& remotePath, const StorageError& error)
{
    return "history:download thumbnail image failed " + remotePath + " (" + error.description() + ")";
}

std::vector<std::string> errorLines(testsupport::LogCapture& log)
{
    std::vector<std::string> texts;
    // Only error-level ('e') lines with the "history:" prefix count, so the info and debug lines
    // of a download are left out.
    for (const auto& line : log.lines())
        if (line.level == 'e' && line.text.rfind("history:", 0) == 0)
            texts.push_back(line.text);
    return texts;
}

class HistoryThumbnailDownloaderTest : public testsupport::TempHomeTest {
public:
    // Maps ACCOUNT_ID to root "R" of the in-memory storage; the failure test calls it again after
    // replacing storage and accessor.
    void SetUp() override { accessor->roots[ACCOUNT_ID] = storage->makeRoot("R"); }

    std::shared_ptr<MemoryStorage> storage = MemoryStorage::make();
    std::shared_ptr<FakeAccessor> accessor = std::make_shared<FakeAccessor>();
};

TEST_F(HistoryThumbnailDownloaderTest, ASuccessLeavesExactlyTheFinishedFile)
{
    storage->putFile("/thumbs/beach.jpg", bytes("JPEG bytes"));
    // The thumbnails folder does not exist yet, so the download must create it.
    EXPECT_FALSE(fs::exists(thumbnailsFolder(home)));
    testsupport::LogCapture log;
    const auto downloader = std::make_shared<HistoryThumbnailDownloader>(accessor, entry("/thumbs/beach.jpg"));
    Completions run;
    run.start(*downloader);
    ASSERT_TRUE(run.wait());
    // The completion never fires from within start().
    EXPECT_FALSE(run.calledInsideStart);
    EXPECT_EQ(run.results, std::vector<bool>{true});
    EXPECT_EQ(accessor->asked, std::vector<std::string>{ACCOUNT_ID});
    // Exactly one file, the finished "<id>.dat", with nothing else left beside it.
    EXPECT_EQ(namesIn(thumbnailsFolder(home)), std::vector<std::string>{std::string(ENTRY_ID) + ".dat"});
    EXPECT_EQ(readFile(thumbnailFile(home, ENTRY_ID)), "JPEG bytes");
    EXPECT_TRUE(errorLines(log).empty());
}

TEST_F(HistoryThumbnailDownloaderTest, LogsTheNameThenThePath)
{
    storage->putFile("/t", bytes("x"));
    // The info line carries the text after the last slash and the debug line the whole remote
    // path; "photos/" yields an empty name, and no remote path gives empty text in both.
    const struct {
        std::optional<std::string> remotePath;
        std::string name;
    } cases[] = {
        {"photos/2017/beach.jpg", "beach.jpg"}, {"beach.jpg", "beach.jpg"}, {"photos/", ""}, {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remotePath.value_or("none"));
        std::error_code ignored;
        // Emptied per case because an existing thumbnail file is never replaced, so a later case
        // would otherwise fail.
        fs::remove_all(thumbnailsFolder(home), ignored);
        testsupport::LogCapture log;
        const auto downloader = std::make_shared<HistoryThumbnailDownloader>(accessor, entry("/t", c.remotePath));
        Completions run;
        run.start(*downloader);
        ASSERT_TRUE(run.wait());
        std::vector<std::string> lines;
        for (const auto& line : log.lines())
            if (line.text.rfind("history:", 0) == 0)
                lines.push_back(std::string(1, line.level) + " " + line.text);
        EXPECT_EQ(lines, (std::vector<std::string>{"i history:download thumbnail image " + c.name,
                                                   "d history:download thumbnail image " + c.remotePath.value_or("")}));
    }
}

TEST_F(HistoryThumbnailDownloaderTest, FailuresLeaveNoFileAndSayWhy)
{
    const StorageError readFailed(StorageError::Code::networkError, "read failed");
    const StorageError noMessage(StorageError::Code::networkError, "");
    // Every failure completes with false, leaves no file and logs one error line with the entry's
    // remote path and the error's description; a missing object reports fileOrFolderRemoved, while
    // an accessor answering neither item nor error and an empty object both report a network error
    // with no message.
    const struct {
        const char* name;
        std::function<void(HistoryThumbnailDownloaderTest&)> arrange;
        std::optional<std::string> thumbnailPath;
        StorageError error;
    } cases[] = {
        {"the accessor knows no such account",
         [](HistoryThumbnailDownloaderTest& t) { t.accessor->roots.clear(); }, "/thumbs/a", FakeAccessor::noAccount()},
        {"the accessor answers neither item nor error",
         [](HistoryThumbnailDownloaderTest& t) { t.accessor->answersNeither = true; }, "/thumbs/a", noMessage},
        {"the download fails after some bytes",
         [&](HistoryThumbnailDownloaderTest& t) {
             // Sixteen bytes served in chunks of four, with a read failure set partway, so some
             // bytes arrive before the error.
             t.storage->putFile("/thumbs/a", bytes("0123456789abcdef"));
             t.storage->setChunkSize(4);
             t.storage->failReadAt(3, readFailed);
         },
         "/thumbs/a", readFailed},
        {"the object is missing", [](HistoryThumbnailDownloaderTest&) {}, "/thumbs/a",
         StorageError(StorageError::Code::fileOrFolderRemoved, "")},
        {"the download ends without a write",
         [](HistoryThumbnailDownloaderTest& t) { t.storage->putFile("/thumbs/a", {}); }, "/thumbs/a", noMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a home of its own and a fresh storage and accessor; SetUp then registers
        // the root again.
        testsupport::TempHome caseHome;
        storage = MemoryStorage::make();
        accessor = std::make_shared<FakeAccessor>();
        SetUp();
        c.arrange(*this);
        testsupport::LogCapture log;
        auto downloader = std::make_shared<HistoryThumbnailDownloader>(accessor, entry(c.thumbnailPath));
        Completions run;
        run.start(*downloader);
        ASSERT_TRUE(run.wait());
        EXPECT_FALSE(run.calledInsideStart);
        EXPECT_EQ(run.results, std::vector<bool>{false});
        // The downloader is released first, so the folder is checked after it is gone.
        downloader.reset();
        EXPECT_TRUE(namesIn(thumbnailsFolder(caseHome)).empty()) << testing::PrintToString(namesIn(thumbnailsFolder(caseHome)));
        EXPECT_EQ(errorLines(log), std::vector<std::string>{failedLine("photos/2017/beach.jpg", c.error)});
    }
}

TEST_F(HistoryThumbnailDownloaderTest, AGoneAccessorFailsLater)
{
    // An empty weak pointer stands for an accessor that no longer exists; the completion still
    // comes later, with false.
    const auto downloader = std::make_shared<HistoryThumbnailDownloader>(std::weak_ptr<FakeAccessor>(), entry("/t"));
    Completions run;
    run.start(*downloader);
    ASSERT_TRUE(run.wait());
    EXPECT_FALSE(run.calledInsideStart);
    EXPECT_EQ(run.results, std::vector<bool>{false});
}

TEST_F(HistoryThumbnailDownloaderTest, AnExistingFileIsNeverReplaced)
{
    storage->putFile("/thumbs/a", bytes("new"));
    writeFile(thumbnailFile(home, ENTRY_ID), "old");
    const auto downloader = std::make_shared<HistoryThumbnailDownloader>(accessor, entry("/thumbs/a"));
    Completions run;
    run.start(*downloader);
    ASSERT_TRUE(run.wait());
    // The file already in place makes the download report false and keep "old".
    EXPECT_EQ(run.results, std::vector<bool>{false});
    EXPECT_EQ(readFile(thumbnailFile(home, ENTRY_ID)), "old");
}

class HistoryThumbnailS3Test : public testsupport::S3ServerTest {
protected:
    // The thumbnail file lands under this home folder.
    testsupport::TempHome home;
};

TEST_F(HistoryThumbnailS3Test, APngObjectBecomesTheEntrysImage)
{
    // ARGB32, with six distinct colours including one partly transparent pixel, so the round trip
    // can be checked pixel by pixel.
    QImage image(3, 2, QImage::Format_ARGB32);
    const QRgb pixels[2][3] = {{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
                               {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgba(10, 20, 30, 40)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, pixels[y][x]);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    // Stored in the server's bucket under "thumbs/p.png" with the PNG content type.
    ASSERT_TRUE(server().putObject(bucket, "thumbs/p.png", png.toStdString(), "image/png"));

    // A root for the test server, with its key pair, local endpoint and version 4 signing.
    const auto root = std::make_shared<AmazonS3StorageRootItem>(
        "R", true, StorageCapability(), testsupport::S3TestServer::accessKeyId(),
        testsupport::S3TestServer::secretAccessKey(), "http://localhost:" + std::to_string(server().port()),
        S3::SignVersion::v4);
    // The outer optional tells "not answered yet" from an answer; the inner one is the error,
    // empty on success.
    std::optional<std::optional<StorageError>> listed;
    // The bucket list is fetched and awaited before the download starts.
    root->requestBucketList([&listed](std::optional<StorageError> error) { listed = error; });
    ASSERT_TRUE(pumpUntil([&] { return listed.has_value(); }, std::chrono::seconds(30)));
    ASSERT_EQ(*listed, std::nullopt);

    const auto accessor = std::make_shared<FakeAccessor>();
    accessor->roots[ACCOUNT_ID] = root;
    const auto downloader =
        std::make_shared<HistoryThumbnailDownloader>(accessor, entry("/" + bucket + "/thumbs/p.png"));
    Completions run;
    run.start(*downloader);
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.results, std::vector<bool>{true});
    EXPECT_EQ(namesIn(thumbnailsFolder(home)), std::vector<std::string>{std::string(ENTRY_ID) + ".dat"});
    // Read back as an image: the same size and every pixel equal, alpha included.
    const QImage stored(QString::fromStdString(thumbnailFile(home, ENTRY_ID).string()));
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(stored.size(), image.size());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(stored.pixel(x, y), pixels[y][x]) << x << "," << y;
}

}  // namespace
