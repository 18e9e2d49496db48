// The history store's list and file: recording events, the cap of 1000, removals, and
// the history file written and read back, in a home folder of the test's own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "account/AmazonS3CompatibleAccount.h"
#include "support/LogCapture.h"
#include "tests/accountwindow/HistoryTestSupport.h"

namespace {

using namespace historytest;
using nlohmann::json;
using testsupport::pumpUntil;
using Action = VellumcrateNotify::Action;

// Declared ahead of the fixture so writeHistory can call them; the default account "ACC-1" is
// given only here, since a definition may not repeat a default argument.
json element(const std::string& id, const std::string& accountID = "ACC-1");
json document(const std::vector<json>& elements);

class HistoryStoreTest : public testsupport::TempHomeTest {
protected:
    // Writes a history file of `count` elements "E0", "E1"...; those at the positions
    // in `withThumbnails` get a thumbnail path and a thumbnail file. An element's
    // account is `accountOf` its position.
    void writeHistory(int count, const std::vector<int>& withThumbnails,
                      const std::function<std::string(int)>& accountOf = [](int) { return "ACC-1"; })
    {
        std::vector<json> elements;
        for (int i = 0; i < count; ++i)
            elements.push_back(element("E" + std::to_string(i), accountOf(i)));
        // Each position in withThumbnails must be below count, because elements[i] is not
        // bounds-checked; for example writeHistory(999, {0, 997, 998}) marks E0, E997 and E998.
        for (const int i : withThumbnails) {
            elements[i]["thumbnailpath"] = "/thumb/E" + std::to_string(i);
            // The thumbnail file carries the same "E<i>" identifier as its element, which lets
            // removal tests check that exactly that file is deleted.
            writeFile(thumbnailFile(home, "E" + std::to_string(i)), "image");
        }
        writeFile(historyFile(home), document(elements).dump());
    }

    // "ACC-1" matches the accountid that element() writes by default, and "ACC-2" is the other
    // account that writeHistory's accountOf can pick.
    AmazonS3CompatibleAccount account{std::string("ACC-1")};
    AmazonS3CompatibleAccount otherAccount{std::string("ACC-2")};
};

// One element of a history file with all ten keys.
json element(const std::string& id, const std::string& accountID)
{
    // The date uses the slash-separated, whole-second pattern; the load test shows that a
    // dash-separated date makes the element be skipped.
    return {{"id", id},
            {"notificationid", "N-" + id},
            {"action", "download"},
            {"accountid", accountID},
            {"remotepath", "/b/" + id + ".jpg"},
            {"localpath", nullptr},
            {"date", "2017/05/01 10:00:00"},
            {"thumbnailpath", nullptr},
            {"message_en", "en " + id},
            {"message_ja", "ja " + id}};
}

// A list in braces is taken as a list even with one element.
json document(const std::vector<json>& elements)
{
    // The single top-level key "histories" is the shape load reads; the load test covers a
    // top-level array, a missing key and a value that is no list.
    return {{"histories", json(elements)}};
}


std::vector<std::string> logTexts(testsupport::LogCapture& log)
{
    std::vector<std::string> texts;
    for (const auto& line : log.lines())
        texts.push_back(line.text);
    return texts;
}

std::vector<std::string> historyLines(testsupport::LogCapture& log)
{
    std::vector<std::string> texts;
    for (const auto& text : logTexts(log))
        if (text.rfind("history:", 0) == 0)
            texts.push_back(text);
    return texts;
}

// Every field but the identifier, as one comparable text.
std::string fields(const History& history)
{
    // Present values are quoted and absent ones print as "none", so an empty string ('') and a
    // missing value compare as different.
    const auto text = [](const std::optional<std::string>& value) { return value ? "'" + *value + "'" : "none"; };
    // The date goes through DateUtil::string, so dates compare by their whole-second text; "?"
    // appears when a date cannot be formatted.
    return text(history.notificationID) + " " + rawValue(history.action) + " " + history.accountID + " "
        + text(history.remotePath) + " " + DateUtil::string(history.date).value_or("?") + " "
        + text(history.thumbnailPath) + " " + history.message.en + "/" + history.message.ja + " "
        + text(history.localPath);
}

TEST_F(HistoryStoreTest, SavedEntriesComeBackEqualAndInOrderFromACompactFile)
{
    StoreFixture saving;
    // The put event is recorded as upload, and the message event carries no identifier, path or
    // local path.
    const auto added = saving.store->addHistories(
        account, notifies({
                     {.action = Action::download, .id = "N1", .path = "/b/photos/a.jpg",
                      .thumbnailPath = "/thumb/a", .localPath = "/home/u/a.jpg", .when = "2021/12/31 23:59:58"},
                     {.action = Action::message, .en = "Maintenance", .ja = "メンテナンス"},
                     {.action = Action::put, .id = "N3", .path = "/b/up.txt", .localPath = "/home/u/up.txt"},
                 }));
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[2]->action, History::Action::upload);
    // The thumbnail download fails (the accessor knows no account) but still ends.
    ASSERT_TRUE(pumpUntil([&] { return saving.delegate->count("update " + added[0]->id()) == 1; }));
    saving.store->save();

    const std::string text = readFile(historyFile(home));
    const json saved = json::parse(text);
    // dump() without an indent yields the compact form, so equal text means the file was written
    // without added whitespace.
    EXPECT_EQ(text, saved.dump()) << "not compact";
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_EQ(saved["histories"].size(), 3u);
    // Each saved identifier is an uppercase UUID in 8-4-4-4-12 hexadecimal groups, assigned by the
    // store.
    const std::regex upperUUID("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    for (const auto& entry : saved["histories"]) {
        EXPECT_EQ(entry.size(), 10u) << entry.dump();
        EXPECT_TRUE(std::regex_match(entry["id"].get<std::string>(), upperUUID)) << entry["id"];
    }
    // The file lists entries newest first: index 0 holds the put event (last in the call), index 2
    // the first download with its date, and index 1 the message.
    const json& message = saved["histories"][1];
    for (const char* key : {"notificationid", "remotepath", "localpath", "thumbnailpath"})
        EXPECT_TRUE(message[key].is_null()) << key;
    EXPECT_EQ(saved["histories"][0]["action"], "upload");
    EXPECT_EQ(saved["histories"][2]["date"], "2021/12/31 23:59:58");

    StoreFixture loading;
    loading.store->load();
    // A load that finds the file sends exactly one "reload" notice.
    EXPECT_EQ(loading.delegate->notices, std::vector<std::string>{"reload"});
    const auto before = saving.store->histories();
    const auto after = loading.store->histories();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i]->id(), before[i]->id());
        EXPECT_EQ(fields(*after[i]), fields(*before[i]));
    }
    EXPECT_EQ(after[1]->notificationID, std::nullopt);
    EXPECT_EQ(after[1]->remotePath, std::nullopt);
    EXPECT_EQ(after[1]->localPath, std::nullopt);
    EXPECT_EQ(after[1]->thumbnailPath, std::nullopt);
}

TEST_F(HistoryStoreTest, AMissingFileChangesNothingAndSaysNothing)
{
    testsupport::LogCapture log;
    StoreFixture fixture;
    fixture.store->addHistories(account, notifies({{.id = "N1"}}));
    fixture.delegate->notices.clear();
    // No history file was ever written, so load keeps the one entry in memory, sends no notice and
    // logs no "history:" line.
    fixture.store->load();
    EXPECT_EQ(fixture.store->histories().size(), 1u);
    EXPECT_TRUE(fixture.delegate->notices.empty());
    EXPECT_TRUE(historyLines(log).empty());
}

TEST_F(HistoryStoreTest, LoadKeepsWhatItReadUpToAFault)
{
    // entry is taken by value, so each call changes a copy and leaves the element passed in
    // untouched.
    const auto withValue = [](json entry, const std::string& key, const json& value) {
        entry[key] = value;
        return entry;
    };
    json noAccount = element("c");
    noAccount.erase("accountid");
    // A missing required key, a required value of the wrong type or a non-object element stops
    // loading there and keeps what came before (a, b, then c without accountid gives {a, b}; d is
    // never read); an unknown action or another date pattern skips only that element without a log
    // line, and an optional value of the wrong type is kept.
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> ids;
        std::optional<std::string> failedLine;
    } cases[] = {
        {"third element without accountid", document({element("a"), element("b"), noAccount, element("d")}).dump(),
         {"a", "b"}, "history:load failed invalidKey(key: \"accountid\")"},
        {"action put", document({element("a"), withValue(element("b"), "action", "put"), element("c")}).dump(),
         {"a", "c"}, std::nullopt},
        {"date of another pattern",
         document({element("a"), withValue(element("b"), "date", "2017-05-01 10:00:00"), element("c")}).dump(),
         {"a", "c"}, std::nullopt},
        {"optional value of another type", document({withValue(element("a"), "notificationid", 5)}).dump(), {"a"},
         std::nullopt},
        {"required value of another type",
         document({element("a"), withValue(element("b"), "message_en", 5), element("c")}).dump(), {"a"},
         "history:load failed invalidType(type: JSON.Type.int)"},
        {"element that is no object", document({element("a"), 7}).dump(), {"a"},
         "history:load failed invalidKey(key: \"id\")"},
        {"empty list", R"({"histories": []})", {}, std::nullopt},
        {"top-level array", json::array({element("a")}).dump(), {}, "history:load failed invalidJson(description: \"not hash\")"},
        {"no histories member", "{}", {}, "history:load failed invalidType(type: JSON.Type.null)"},
        {"histories not a list", R"({"histories": {"id": "a"}})", {}, "history:load failed invalidType(type: JSON.Type.hash)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(historyFile(home), c.file);
        std::vector<std::string> lines;
        // A fresh store per case, so entries and notices from the previous case cannot carry over.
        StoreFixture fixture;
        {
            // The capture lives only for the load and ends before the comparison, so the lines
            // cover the load alone.
            testsupport::LogCapture log;
            fixture.store->load();
            lines = historyLines(log);
        }
        EXPECT_EQ(idsOf(fixture.store->histories()), c.ids);
        EXPECT_EQ(fixture.delegate->notices, std::vector<std::string>{"reload"});
        // Every load first logs where it reads from, then at most one failure line.
        std::vector<std::string> expected{"history:load from " + historyFile(home).string()};
        if (c.failedLine)
            expected.push_back(*c.failedLine);
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(HistoryStoreTest, UnparsableFileLogsTheFailure)
{
    // The text stops after the opening bracket, so parsing fails before any element is read.
    writeFile(historyFile(home), "{\"histories\": [");
    testsupport::LogCapture log;
    StoreFixture fixture;
    fixture.store->load();
    const auto lines = historyLines(log);
    ASSERT_EQ(lines.size(), 2u);
    // Only the prefix is compared, since the description after it comes from the JSON parser.
    EXPECT_EQ(lines[1].rfind("history:load failed invalidJson(description: ", 0), 0u) << lines[1];
    EXPECT_EQ(fixture.delegate->notices, std::vector<std::string>{"reload"});
}

TEST_F(HistoryStoreTest, OldPathKeyWinsAndIsSavedUnderTheNewKey)
{
    json entry = element("a");
    entry["path"] = "/old/a.jpg";
    entry["remotepath"] = "/new/a.jpg";
    writeFile(historyFile(home), document({entry}).dump());
    StoreFixture fixture;
    fixture.store->load();
    ASSERT_EQ(fixture.store->histories().size(), 1u);
    EXPECT_EQ(fixture.store->histories()[0]->remotePath, "/old/a.jpg");

    // Saving writes the loaded value under "remotepath" and drops the old key.
    fixture.store->save();
    const json saved = json::parse(readFile(historyFile(home)))["histories"][0];
    EXPECT_EQ(saved["remotepath"], "/old/a.jpg");
    EXPECT_FALSE(saved.contains("path"));
}

TEST_F(HistoryStoreTest, LoadTakesTheFirstThousand)
{
    // 1500 elements; load keeps them in file order and stops after the thousandth, so E0 through
    // E999 remain.
    writeHistory(1500, {});
    StoreFixture fixture;
    fixture.store->load();
    const auto ids = idsOf(fixture.store->histories());
    ASSERT_EQ(ids.size(), 1000u);
    EXPECT_EQ(ids.front(), "E0");
    EXPECT_EQ(ids.back(), "E999");
}

TEST_F(HistoryStoreTest, NewEntriesGoFirstAndTheOldestBeyondAThousandGoWithTheirThumbnails)
{
    // 999 loaded plus 3 new makes 1002, so the two oldest, E997 and E998, fall beyond the cap of
    // 1000 and lose their thumbnail files, while E0 keeps its own.
    writeHistory(999, {0, 997, 998});
    StoreFixture fixture;
    fixture.store->load();
    fixture.delegate->notices.clear();

    const auto added = fixture.store->addHistories(
        account, notifies({{.id = "A", .en = "first"}, {.id = "B", .en = "second"}, {.id = "C", .en = "third"}}));
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0]->message.en, "first");
    EXPECT_EQ(added[2]->message.en, "third");

    const auto histories = fixture.store->histories();
    ASSERT_EQ(histories.size(), 1000u);
    // Each new entry goes to the front in turn, so the last of the call ("third") ends first and
    // E0 moves to index 3.
    EXPECT_EQ(histories[0], added[2]);
    EXPECT_EQ(histories[1], added[1]);
    EXPECT_EQ(histories[2], added[0]);
    EXPECT_EQ(histories[3]->id(), "E0");
    EXPECT_EQ(histories[999]->id(), "E996");
    // Removal positions are counted after the insert: E997 and E998 sat at 1000 and 1001 once
    // three entries were put in front.
    EXPECT_EQ(fixture.delegate->notices, (std::vector<std::string>{"insert 0,1,2", "remove 1000,1001"}));
    EXPECT_TRUE(fs::exists(thumbnailFile(home, "E0")));
    EXPECT_FALSE(fs::exists(thumbnailFile(home, "E997")));
    EXPECT_FALSE(fs::exists(thumbnailFile(home, "E998")));
}

TEST_F(HistoryStoreTest, EachEventIsRecordedOnceForItsAccount)
{
    StoreFixture fixture;
    // Duplicates are judged by notification identifier per account, across calls and within one
    // call; events without an identifier are never duplicates, and an invalid event is not
    // recorded and does not block a later valid one with the same identifier. account is a
    // reference to a fixture member, which outlives the array.
    const struct {
        const char* name;
        const Account& account;
        std::vector<Event> events;
        std::size_t added;
    } steps[] = {
        {"a new notification", account, {{.id = "N1"}}, 1},
        {"the same again, in another call", account, {{.id = "N1"}}, 0},
        {"the same for another account", otherAccount, {{.id = "N1"}}, 1},
        {"twice in one call", account, {{.id = "N2"}, {.id = "N2"}}, 1},
        {"no notification identifier, twice", account, {{}, {}}, 2},
        {"not valid", account, {{.id = "N3", .valid = false}}, 0},
        {"once valid after an invalid one", account, {{.id = "N3"}}, 1},
    };
    std::size_t total = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        fixture.delegate->notices.clear();
        const auto added = fixture.store->addHistories(step.account, notifies(step.events));
        EXPECT_EQ(added.size(), step.added);
        for (const auto& history : added)
            EXPECT_EQ(history->accountID, step.account.id());
        total += step.added;
        EXPECT_EQ(fixture.store->histories().size(), total);
        // A step that adds nothing still gets an insert notice, with an empty list: "insert ".
        std::vector<int> indexes;
        for (std::size_t i = 0; i < step.added; ++i)
            indexes.push_back(static_cast<int>(i));
        EXPECT_EQ(fixture.delegate->notices, std::vector<std::string>{"insert " + RecordingDelegate::joined(indexes)});
    }
}

TEST_F(HistoryStoreTest, RemovalsTellThePositionsBeforeAndDeleteThumbnails)
{
    // Odd positions belong to ACC-2, so E1, E3 and E5 are otherAccount's, and every element has a
    // thumbnail file.
    writeHistory(6, {0, 1, 2, 3, 4, 5}, [](int i) { return i % 2 ? "ACC-2" : "ACC-1"; });
    StoreFixture fixture;
    fixture.store->load();
    fixture.delegate->notices.clear();

    // "nothing" matches no entry and is ignored; the others sit at positions 1, 4 and 0 before
    // removal, and the notice lists them highest first: "remove 4,1,0".
    fixture.store->removeHistories({"E1", "nothing", "E4", "E0"});
    EXPECT_EQ(idsOf(fixture.store->histories()), (std::vector<std::string>{"E2", "E3", "E5"}));
    fixture.store->removeHistories({"unknown"});
    // The list is now E2, E3, E5, so ACC-2's entries E3 and E5 sit at 1 and 2 and the notice reads
    // "remove 2,1"; the unknown identifier before sent an empty "remove ".
    fixture.store->removeHistoriesOfAccount(otherAccount);
    EXPECT_EQ(idsOf(fixture.store->histories()), std::vector<std::string>{"E2"});
    EXPECT_EQ(fixture.delegate->notices, (std::vector<std::string>{"remove 4,1,0", "remove ", "remove 2,1"}));
    EXPECT_EQ(namesIn(thumbnailsFolder(home)), std::vector<std::string>{"E2.dat"});
}

TEST_F(HistoryStoreTest, AnIdentifierThatIsNoPlainNameLoadsButTouchesNoFile)
{
    // "../x" is no plain file name, yet the entry still loads under that identifier and keeps its
    // place in the list.
    json entry = element("../x");
    entry["thumbnailpath"] = "/thumb/x";
    writeFile(historyFile(home), document({entry, element("a")}).dump());
    // Where "thumbnails/../x.dat" would point.
    const fs::path outside = historyFolder(home) / "x.dat";
    writeFile(outside, "keep");
    StoreFixture fixture;
    fixture.store->load();
    EXPECT_EQ(idsOf(fixture.store->histories()), (std::vector<std::string>{"../x", "a"}));

    // The entry leaves the list and the notice is sent, but the file outside the thumbnails folder
    // keeps its contents.
    fixture.store->removeHistories({"../x"});
    EXPECT_EQ(fixture.delegate->notices, (std::vector<std::string>{"reload", "remove 0"}));
    EXPECT_EQ(readFile(outside), "keep");
}

TEST_F(HistoryStoreTest, RemoveAllDeletesEverythingAndEndsRecordingAndSaving)
{
    writeHistory(3, {0, 1, 2});
    StoreFixture fixture;
    fixture.store->load();
    fixture.delegate->notices.clear();

    // removeAll deletes the history file and every thumbnail file but keeps the empty thumbnails
    // folder.
    fixture.store->removeAll();
    EXPECT_TRUE(fixture.store->histories().empty());
    EXPECT_FALSE(fs::exists(historyFile(home)));
    EXPECT_TRUE(fs::is_directory(thumbnailsFolder(home)));
    EXPECT_TRUE(namesIn(thumbnailsFolder(home)).empty());

    // After removeAll nothing more is recorded: addHistories returns empty, the only notice is an
    // empty insert, and save writes no file.
    EXPECT_TRUE(fixture.store->addHistories(account, notifies({{.id = "N1"}, {}})).empty());
    EXPECT_TRUE(fixture.store->histories().empty());
    EXPECT_EQ(fixture.delegate->notices, (std::vector<std::string>{"remove 0,1,2", "insert "}));
    fixture.store->save();
    EXPECT_FALSE(fs::exists(historyFile(home)));
}

TEST_F(HistoryStoreTest, ATextThatIsNotUtf8CostsOnlyItsOwnBytes)
{
    StoreFixture saving;
    // The bytes \xff and \xfe are no valid UTF-8; only the first event's local path holds them.
    saving.store->addHistories(account, notifies({{.id = "N1", .localPath = "/home/u/\xff\xfe.jpg"}, {.id = "N2"}}));
    saving.store->save();

    StoreFixture loading;
    loading.store->load();
    const auto loaded = loading.store->histories();
    ASSERT_EQ(loaded.size(), 2u);
    // N2 is newest and first, so N1 is at index 1; each of the two bad bytes comes back as the
    // same three-byte sequence, the rest of the path survives, and N2 loads unharmed.
    EXPECT_EQ(loaded[1]->localPath, "/home/u/\xef\xbf\xbd\xef\xbf\xbd.jpg");
    EXPECT_EQ(loaded[0]->notificationID, "N2");
}

}  // namespace
