// Reading service events: one event object, and the "notify" lists.

#include <QDateTime>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "vellumcrate/VellumcrateNotifyJSON.h"

using Action = VellumcrateNotify::Action;
using nlohmann::json;

namespace {

// Checks how VellumcrateNotifyJSON reads single service events and lists of them. Each test starts
// from event, which builds a valid event for the given action; for every action but "message" it
// adds id, prefix and key. A test then changes or removes one field and reads the result through
// read, or uses fails to check that reading throws. The list test goes through notifies instead,
// which answers an empty optional on failure rather than throwing.
json event(const std::string& act)
{
    json e{{"act", act}, {"room", "r1"}, {"timestamp", 1700000000}, {"message", {{"en", "Hello"}, {"jp", "こんにちは"}}}};
    if (act != "message") {
        e["id"] = "n1";
        e["prefix"] = "docs";
        e["key"] = "a.txt";
    }
    return e;
}

// Reading a single event throws on a bad event, so callers that expect a failure go through fails.
std::shared_ptr<const VellumcrateNotify> read(const json& e)
{
    return VellumcrateNotifyJSON::init(JSON(e.dump()));
}

bool fails(const json& e)
{
    try {
        read(e);
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

VellumcrateNotify::Date localDate(const char* text)
{
    // Parses the text as local time, so the expected value carries the same zone the reader uses
    // for meta dates.
    const QDateTime date = QDateTime::fromString(text, "yyyy/MM/dd HH:mm:ss");
    return VellumcrateNotify::Date(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
}

}  // namespace

TEST(VellumcrateNotify, TransferPathsJoinDecodedPrefixAndKey)
{
    // The path is a slash, the prefix and the key, with one slash at each join whatever slashes
    // the parts carry. Escapes are percent-decoded and "+" stays a plus. A part whose escapes are
    // broken or do not decode to valid UTF-8 is kept as written, as with "bad%C3%28" and "x%zz".
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"", "a.txt", "/a.txt"},
        {"docs", "a.txt", "/docs/a.txt"},
        {"docs/", "a.txt", "/docs/a.txt"},
        {"/docs", "/a.txt", "/docs/a.txt"},
        {"docs", "", "/docs/"},
        {"my%20docs", "a%2Bb.txt", "/my docs/a+b.txt"},
        {"50%", "a.txt", "/50%/a.txt"},
        {"a+b", "%E3%81%82", "/a+b/\u3042"},
        {"bad%C3%28", "x%zz", "/bad%C3%28/x%zz"},
        {"%", "%4", "/%/%4"},
    };
    for (const auto& [prefix, key, path] : rows) {
        auto e = event("download");
        e["prefix"] = prefix;
        e["key"] = key;
        EXPECT_EQ(read(e)->path, path) << prefix << " " << key;
    }
}

TEST(VellumcrateNotify, EventsReadOnlyWhatTheirActionReads)
{
    const auto put = read(event("put"));
    EXPECT_EQ(put->action, Action::put);
    EXPECT_TRUE(put->valid);
    EXPECT_EQ(put->id, "n1");
    EXPECT_EQ(put->room, "r1");
    EXPECT_EQ(put->date, VellumcrateNotify::Date(std::chrono::seconds(1700000000)));
    EXPECT_EQ(put->message, (VellumcrateNotify::Message{"Hello", "こんにちは"}));
    EXPECT_FALSE(put->meta.has_value());
    // The description shows the action, the room and the joined path.
    EXPECT_EQ(put->description(), "action=put room=r1 path=/docs/a.txt");

    // The action must match exactly, in lower case; another name, an empty act or a missing act
    // makes the read throw.
    for (const char* act : {"Put", "upload", "notification", ""}) {
        auto e = event("put");
        e["act"] = act;
        EXPECT_TRUE(fails(e)) << act;
    }
    auto e = event("put");
    e.erase("act");
    EXPECT_TRUE(fails(e));

    // Only JSON false and the number 0 mark an event not valid. The string "false", null, true and
    // a missing field all leave it valid.
    const std::pair<json, bool> validity[] = {{false, false}, {0, false}, {"false", true}, {nullptr, true}, {true, true}};
    for (const auto& [value, valid] : validity) {
        e = event("delete");
        e["notification"] = value;
        EXPECT_EQ(read(e)->valid, valid) << value;
    }

    e = event("message");
    e["id"] = "n9";
    e["key"] = "k";
    e["prefix"] = "p";
    e["meta"] = json::object();
    const auto message = read(e);
    EXPECT_EQ(message->action, Action::message);
    // A message event ignores id, prefix, key and meta even when they are present, and does not
    // need them, so the plain message event reads.
    EXPECT_FALSE(message->id || message->path || message->meta);
    EXPECT_EQ(message->description(), "action=message room=r1 path=nil");
    EXPECT_FALSE(fails(event("message")));

    e = event("download");
    e.erase("id");
    // The id is optional, and a non-string id is dropped without failing the read; meta on a
    // download is ignored.
    EXPECT_FALSE(read(e)->id.has_value());
    e["id"] = 5;
    EXPECT_FALSE(read(e)->id.has_value());
    e["meta"] = {{"etag", "x"}};
    EXPECT_FALSE(read(e)->meta.has_value());
    // These five fields are required for a download, and the message needs both languages.
    for (const char* required : {"key", "prefix", "room", "timestamp", "message"}) {
        e = event("download");
        e.erase(required);
        EXPECT_TRUE(fails(e)) << required;
    }
    e = event("delete");
    e["message"].erase("jp");
    EXPECT_TRUE(fails(e));

    // The timestamp must be a JSON integer; a string or a fraction fails, and 0 reads as the
    // epoch, the default Date.
    const std::pair<json, bool> timestamps[] = {{0, true}, {"0", false}, {1.5, false}};
    for (const auto& [value, readable] : timestamps) {
        e = event("message");
        e["timestamp"] = value;
        EXPECT_EQ(!fails(e), readable) << value;
    }
    e["timestamp"] = 0;
    EXPECT_EQ(read(e)->date, VellumcrateNotify::Date{});
}

TEST(VellumcrateNotify, TheMetaOfAnUpload)
{
    auto e = event("put");
    e["meta"] = json::object();
    // A put always gets a Meta, even an empty one, and a meta that is not an object also reads as
    // an empty Meta instead of failing.
    EXPECT_EQ(read(e)->meta, VellumcrateNotify::Meta{});
    e["meta"] = "not an object";
    EXPECT_EQ(read(e)->meta, VellumcrateNotify::Meta{});

    e["meta"] = {{"etag", "\"abc\""}, {"date", "2024/01/02 03:04:05"}, {"length", 42}, {"thumbnail", "t/a.jpg"}};
    const auto meta = *read(e)->meta;
    EXPECT_EQ(meta.etag, "\"abc\"");
    EXPECT_EQ(meta.date, localDate("2024/01/02 03:04:05"));
    EXPECT_EQ(meta.length, 42u);
    // The thumbnail gets a leading slash with no trimming, so "/t/a.jpg" becomes "//t/a.jpg"
    // further down.
    EXPECT_EQ(meta.thumbnailPath, "/t/a.jpg");

    e["meta"] = {{"thumbnail", "/t/a.jpg"}, {"date", 5}, {"etag", 1}};
    EXPECT_EQ(read(e)->meta->thumbnailPath, "//t/a.jpg");
    // A non-string date or etag is dropped, but a date string in the wrong format fails the whole
    // event.
    EXPECT_FALSE(read(e)->meta->date.has_value());
    EXPECT_FALSE(read(e)->meta->etag.has_value());

    e["meta"] = {{"date", "2024-01-02 03:04:05"}};
    EXPECT_TRUE(fails(e));

    // Lengths are cut toward zero, so 123.9 gives 123 and -0.5 gives 0, while -1, 1e30 and strings
    // are dropped. 2^53 as a double and the int64 maximum are kept, but the uint64 maximum
    // 18446744073709551615 is dropped.
    const std::pair<json, std::optional<std::uint64_t>> lengths[] = {
        {123.9, 123u}, {-1, std::nullopt}, {1e30, std::nullopt}, {"5", std::nullopt},
        {0, 0u}, {-0.5, 0u}, {18446744073709551615ull, std::nullopt}, {9007199254740992.0, 9007199254740992u},
        {9223372036854775807ll, 9223372036854775807u},
    };
    for (const auto& [value, length] : lengths) {
        e["meta"] = {{"length", value}};
        EXPECT_EQ(read(e)->meta->length, length) << value;
    }
}

TEST(VellumcrateNotify, ListsAreAllOrNothing)
{
    const auto notifies = [](const json& from) { return VellumcrateNotifyJSON::notifies(JSON(from.dump())); };
    auto bad = event("put");
    bad["act"] = "upload";

    // An empty notify array is a valid, empty list.
    const auto empty = notifies({{"notify", json::array()}});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());

    const auto two = notifies({{"notify", {event("put"), event("message")}}});
    ASSERT_TRUE(two.has_value());
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0]->action, Action::put);
    EXPECT_EQ((*two)[1]->action, Action::message);

    // One bad entry, a bad meta date included, fails the whole list; so does a notify object or an
    // array holding a non-object.
    EXPECT_FALSE(notifies({{"notify", {event("put"), bad}}}).has_value());
    EXPECT_FALSE(notifies({{"notify", event("put")}}).has_value());
    EXPECT_FALSE(notifies({{"notify", json::array({"text"})}}).has_value());
    auto badMeta = event("put");
    badMeta["meta"] = {{"date", "2024-01-02 03:04:05"}};
    EXPECT_FALSE(notifies({{"notify", {event("put"), badMeta}}}).has_value());

    // With no notify key, a top-level event reads as a one-item list, but an empty object fails.
    const auto single = notifies(event("delete"));
    ASSERT_TRUE(single.has_value());
    ASSERT_EQ(single->size(), 1u);
    EXPECT_EQ((*single)[0]->action, Action::delete_);
    EXPECT_FALSE(notifies(json::object()).has_value());
}
