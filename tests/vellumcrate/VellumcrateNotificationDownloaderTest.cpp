// The notification downloader against the fake: which rooms it asks, how it pages, what
// it reports and when, failures and cancellation.

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/LogCapture.h"
#include "vellumcrate/VellumcrateNotificationDownloader.h"
#include "VellumcrateTestSupport.h"

using nlohmann::json;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using Bucket = VellumcrateRequest::User::Bucket;
using namespace std::chrono_literals;

namespace {

// The authorization token handed to the downloader with the user.
constexpr const char* TOKEN = "TOKEN-secret-1";
constexpr const char* GET_NOTIFY_PATTERN = "^/v1/notification/get_notify\\.json$";

// Every report in the order it came: "id <name> <last id>" and "list <count>".
class Recorder : public VellumcrateNotificationDownloaderDelegate {
public:
    // Called per room that finished, with that room's last notification id.
    void notificationDownloader(VellumcrateNotificationDownloader&, const std::string& room,
                                std::int64_t lastNotificationID) override
    {
        reports.push_back("id " + room + " " + std::to_string(lastNotificationID));
    }
    // The final report; keeping the list marks the run as finished for finish().
    void notificationDownloader(VellumcrateNotificationDownloader&, const VellumcrateNotifies& notifies) override
    {
        reports.push_back("list " + std::to_string(notifies.size()));
        list = notifies;
    }

    std::vector<std::string> reports;
    std::optional<VellumcrateNotifies> list;
};

// The third argument is the bucket's notification id, the one compared with the account state's
// last id in the target checks.
Bucket bucket(const std::string& name, const std::string& room, std::int64_t notificationID, bool visible = true)
{
    return Bucket{"/" + room, name, notificationID, room, "personal", visible};
}

// `count` events with ids from `firstID` on; their times interleave with other rooms'
// through `timeOffset`.
json events(const std::string& room, int firstID, int count, int timeOffset = 0)
{
    // Timestamps step by 3 seconds, so rooms given offsets 0, 1 and 2 never share a time and their
    // events interleave.
    json list = json::array();
    for (int i = 0; i < count; ++i) {
        const int id = firstID + i;
        list.push_back({{"act", "put"}, {"id", std::to_string(id)}, {"room", room},
                        {"timestamp", 1700000000 + 3 * i + timeOffset},
                        {"message", {{"en", "Uploaded"}, {"jp", "アップロード"}}}, {"prefix", ""},
                        {"key", room + "-" + std::to_string(id)}});
    }
    return list;
}

class VellumcrateNotificationDownloaderTest : public vctest::FakeServiceTest {
protected:
    // Each test gets a fresh account state for "acct", so last ids never leak between tests.
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(fake().setUsers({{{"id", "taro@example.com"}, {"pw", "pw"}, {"user", vctest::sampleUser("1")}}}));
        state = std::make_shared<VellumcrateAccountState>("acct");
    }

    // The user carries only a token and buckets; the downloader is made with the account name, the
    // state, the list limit and the recorder as delegate.
    std::shared_ptr<VellumcrateNotificationDownloader> start(std::vector<Bucket> buckets, std::int64_t limit)
    {
        VellumcrateRequest::User user;
        user.authorization_token = TOKEN;
        user.bucket = std::move(buckets);
        return VellumcrateNotificationDownloader::make("acct", user, state, limit, recorder);
    }

    // Finished means the list report has come; 30 s leaves time for rooms that need several pages.
    bool finish() { return pumpUntil([&] { return recorder->list.has_value(); }, 30s); }

    // "room id limit page" of every page request the fake saw.
    std::vector<std::string> pages()
    {
        std::vector<std::string> result;
        for (const auto& record : fake().requestLog()) {
            // A parameter the request did not send becomes an empty field, because map operator[]
            // inserts an empty string.
            auto query = record.paramMap();
            result.push_back(query["room"] + " " + query["id"] + " " + query["limit"] + " " + query["page"]);
        }
        return result;
    }

    std::shared_ptr<VellumcrateAccountState> state;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

}  // namespace

TEST_F(VellumcrateNotificationDownloaderTest, TargetsAreTheVisibleBucketsWithSomethingNew)
{
    // Last ids are keyed by bucket name, so "r-same", a room name, matches no bucket and the Same
    // bucket's last id is 5.
    state->m_lastNotifacionID = {{"Same", 5}, {"Above", 9}, {"Below", 3}, {"r-same", 1}};
    testsupport::LogCapture log;
    // Off has id 0, Hidden is invisible, and Same has a last id equal to its id: none is a target;
    // Above (9 over 5), Below (3 under 5) and New (no last id) are.
    auto downloader = start({bucket("Off", "r-off", 0), bucket("Hidden", "r-hidden", 5, false),
                             bucket("Same", "r-same", 5), bucket("Above", "r-above", 5), bucket("Below", "r-below", 5),
                             bucket("New", "r-new", 5)},
                            1000);
    ASSERT_TRUE(finish());
    // Targets are asked in bucket order with the stored last id as "id", or 1 when there is none;
    // the fake holds no events, so each room needs one page.
    EXPECT_EQ(pages(), (std::vector<std::string>{"r-above 9 1000 1", "r-below 3 1000 1", "r-new 1 1000 1"}));
    // With no events each target reports a last id of 0, then an empty list follows.
    EXPECT_EQ(recorder->reports, (std::vector<std::string>{"id Above 0", "id Below 0", "id New 0", "list 0"}));

    const std::string text = log.raw();
    for (const char* line : {
             " d vellumcrate-notification-dl:bucket Off(visible id=0 room=r-off last_id=none) is not target\n",
             " d vellumcrate-notification-dl:bucket Hidden(invisible id=5 room=r-hidden last_id=none) is not target\n",
             " d vellumcrate-notification-dl:bucket Same(visible id=5 room=r-same last_id=5) is not target\n",
             " d vellumcrate-notification-dl:bucket Above(visible id=5 room=r-above last_id=9) is target\n",
             " d vellumcrate-notification-dl:bucket Below(visible id=5 room=r-below last_id=3) is target\n",
             " d vellumcrate-notification-dl:bucket New(visible id=5 room=r-new last_id=none) is target\n",
             " i vellumcrate-notification-dl:acct download notify page=1 room=r-above\n",
             " d vellumcrate-notification-dl:download r-above repeat=0 limit=1000\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
}

// Ids 2 to 2601 with last id 1 and limit 2500: pages of 1000, 1000 and then 500, the remainder to
// the limit, all with id 1 and page counting up.
TEST_F(VellumcrateNotificationDownloaderTest, FullPagesGoOnUpToTheLimitWithTheSameID)
{
    ASSERT_TRUE(fake().addNotifies("r-a", events("r-a", 2, 2600)));
    state->m_lastNotifacionID["A"] = 1;
    auto downloader = start({bucket("A", "r-a", 2601)}, 2500);
    ASSERT_TRUE(finish());
    EXPECT_EQ(pages(), (std::vector<std::string>{"r-a 1 1000 1", "r-a 1 1000 2", "r-a 1 500 3"}));
    EXPECT_EQ(recorder->reports, (std::vector<std::string>{"id A 2601", "list 2500"}));
    // The newest event, id 2601, stays at the end of the trimmed list.
    EXPECT_EQ(recorder->list->back()->id, "2601");
}

// 600 + 300 + 200 = 1100 events from three rooms against a limit of 1000.
TEST_F(VellumcrateNotificationDownloaderTest, RoomsReportInBucketOrderThenTheNewestOfAll)
{
    ASSERT_TRUE(fake().addNotifies("r-a", events("r-a", 2, 600, 0)));
    ASSERT_TRUE(fake().addNotifies("r-b", events("r-b", 2, 300, 1)));
    ASSERT_TRUE(fake().addNotifies("r-c", events("r-c", 2, 200, 2)));
    auto downloader = start({bucket("A", "r-a", 601), bucket("B", "r-b", 301), bucket("C", "r-c", 201)}, 1000);
    ASSERT_TRUE(finish());
    EXPECT_EQ(pages(), (std::vector<std::string>{"r-a 1 1000 1", "r-b 1 1000 1", "r-c 1 1000 1"}));
    EXPECT_EQ(recorder->reports, (std::vector<std::string>{"id A 601", "id B 301", "id C 201", "list 1000"}));

    // 1100 events at distinct times: the oldest 100 drop out.
    const auto& list = *recorder->list;
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->date < b->date; }));
    std::vector<VellumcrateNotify::Date> dates;
    for (const char* room : {"r-a", "r-b", "r-c"}) {
        // Rebuilds the same events: room[2] is the letter after "r-", giving the counts and
        // offsets used above.
        const json sent = events(room, 2, room[2] == 'a' ? 600 : room[2] == 'b' ? 300 : 200, room[2] - 'a');
        for (const auto& e : sent)
            dates.push_back(VellumcrateNotify::Date(std::chrono::seconds(e["timestamp"].get<std::int64_t>())));
    }
    std::sort(dates.begin(), dates.end());
    // Sorted oldest first, the list starts at the 101st oldest time, index 100.
    EXPECT_EQ(list.front()->date, dates[100]);
    EXPECT_EQ(list.back()->date, dates.back());
}

TEST_F(VellumcrateNotificationDownloaderTest, AFailedPageEndsItsRoomWithoutAReport)
{
    ASSERT_TRUE(fake().addNotifies("r-a", events("r-a", 2, 1500)));
    ASSERT_TRUE(fake().addNotifies("r-b", events("r-b", 2, 10)));
    testsupport::VellumcrateScript failure;
    failure.pathPattern = GET_NOTIFY_PATTERN;
    // Either order of room and page matches, so only page 2 of r-a fails.
    failure.queryPattern = "room=r-a.*page=2|page=2.*room=r-a";
    failure.status = 500;
    ASSERT_GT(fake().script(failure), 0);

    testsupport::LogCapture log;
    auto downloader = start({bucket("A", "r-a", 1501), bucket("B", "r-b", 11)}, 2000);
    ASSERT_TRUE(finish());
    EXPECT_EQ(pages(), (std::vector<std::string>{"r-a 1 1000 1", "r-a 1 1000 2", "r-b 1 1000 1"}));
    // Room A gives no id report, but 1010 is r-a's first 1000 events plus r-b's 10, so events from
    // pages fetched before the failure stay in the list.
    EXPECT_EQ(recorder->reports, (std::vector<std::string>{"id B 11", "list 1010"}));
    const std::string text = log.raw();
    EXPECT_NE(text.find(" e vellumcrate-notification-dl:acct download notify page=2 room=r-a -> failed:"),
              std::string::npos)
        << text;
}

TEST_F(VellumcrateNotificationDownloaderTest, ACancelWhileAPageIsHeldEndsEverything)
{
    ASSERT_TRUE(fake().addNotifies("r-a", events("r-a", 2, 5)));
    const int rule = fake().hold(GET_NOTIFY_PATTERN);
    auto downloader = start({bucket("A", "r-a", 6), bucket("B", "r-b", 6)}, 1000);
    ASSERT_TRUE(fake().waitForHeld(1));
    // Cancel while the first page is held at the fake; the released answer must bring no report.
    downloader->cancel();
    fake().release(rule);
    pumpFor(300ms);
    // A second cancel after everything has settled adds no report.
    downloader->cancel();
    EXPECT_TRUE(recorder->reports.empty());
    // Only the held page was ever sent; room B is never asked.
    EXPECT_EQ(fake().requestLog().size(), 1u);
}

TEST_F(VellumcrateNotificationDownloaderTest, NoTargetReportsTheEmptyListBeforeMakeReturns)
{
    auto downloader = start({bucket("Off", "r-off", 0)}, 1000);
    // With no target the empty list is reported inside make, before it returns.
    EXPECT_EQ(recorder->reports, (std::vector<std::string>{"list 0"}));
    downloader->cancel();
    downloader.reset();
    pumpFor(50ms);
    EXPECT_EQ(recorder->reports.size(), 1u);
    EXPECT_TRUE(fake().requestLog().empty());
}

TEST_F(VellumcrateNotificationDownloaderTest, AReleasedDownloaderWithoutItsDelegateFinishesItsWork)
{
    // Neither the downloader nor the delegate is kept, yet both rooms are still requested and
    // nothing more follows.
    start({bucket("A", "r-a", 6), bucket("B", "r-b", 6)}, 1000);
    recorder.reset();
    EXPECT_TRUE(pumpUntil([&] { return fake().requestLog().size() == 2; }));
    pumpFor(100ms);
    EXPECT_EQ(fake().requestLog().size(), 2u);
}
