// Reading the user record of a login answer, and its text form.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "vellumcrate/VellumcrateUser.h"
#include "VellumcrateTestSupport.h"

using User = VellumcrateRequest::User;

namespace {

// Wraps the user record in an answer with an extra member beside "user", so parsing must pick out
// "user" and pass over the rest.
JSON answerWith(const nlohmann::json& user)
{
    return JSON(nlohmann::json{{"user", user}, {"extra", 1}}.dump());
}

}  // namespace

TEST(VellumcrateUser, ReadsEveryMemberAndAcceptsWhatMayVary)
{
    const User user = VellumcrateRequest::parseUser(answerWith(vctest::sampleUser()));
    EXPECT_EQ(user.authorization_token, "TOKEN-secret-1");
    EXPECT_EQ(user.aws_secret_access_key, "S3-secret-1");
    ASSERT_EQ(user.bucket.size(), 1u);
    // The bucket's members compare in record order: mount point, name, notification id, room,
    // type, visible.
    EXPECT_EQ(user.bucket[0], (User::Bucket{"/b1", "Bucket 1", 7, "room-1", "personal", true}));
    EXPECT_EQ(user.id, 42);
    EXPECT_EQ(user.login_session_remain, 3600);
    EXPECT_EQ(user.mail, "taro@example.com");
    EXPECT_TRUE(user.notification);
    EXPECT_EQ(user.user_max_size_kb, 1024);

    auto record = vctest::sampleUser();
    // An empty bucket array and an unknown key beside it still parse.
    record["bucket"] = nlohmann::json::array();
    record["bucket_extra"] = "ignored";
    EXPECT_TRUE(VellumcrateRequest::parseUser(answerWith(record)).bucket.empty());

    // mail is lenient: whether absent, null or a number, it gives no mail, and only text gives a
    // value.
    const std::pair<const char*, std::optional<nlohmann::json>> mails[] = {
        {"absent", std::nullopt}, {"null", nullptr}, {"number", 5}, {"text", "x"}};
    for (const auto& [name, mail] : mails) {
        SCOPED_TRACE(name);
        record = vctest::sampleUser();
        if (mail)
            record["mail"] = *mail;
        else
            record.erase("mail");
        // Only the text case expects "x".
        const auto expected = mail && mail->is_string() ? std::optional<std::string>("x") : std::nullopt;
        EXPECT_EQ(VellumcrateRequest::parseUser(answerWith(record)).mail, expected);
    }
}

TEST(VellumcrateUser, RefusesTheFirstBadMemberInReadingOrder)
{
    // Each row changes one sample record and names the exact JSON::Error the parse must throw,
    // which shows the order the members are read in.
    struct Row {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        JSON::Error error;
    };
    const Row rows[] = {
        {"notification a text", [](auto& u) { u["notification"] = "true"; }, JSON::Error::invalidType(JSON::Type::string)},
        {"id a text", [](auto& u) { u["id"] = "5"; }, JSON::Error::invalidType(JSON::Type::string)},
        {"bucket an object", [](auto& u) { u["bucket"] = u["bucket"][0]; }, JSON::Error::invalidType(JSON::Type::hash)},
        {"bucket without type", [](auto& u) { u["bucket"][0].erase("type"); }, JSON::Error::invalidKey("type")},
        {"bucket before user members",
         [](auto& u) {
             // Both faults are present, and the expected error is the string type of visible, not
             // the missing token, so buckets are checked before the user's own members.
             u.erase("authorization_token");
             u["bucket"][0]["visible"] = "yes";
         },
         JSON::Error::invalidType(JSON::Type::string)},
        {"login_session_remain before notification",
         [](auto& u) {
             // The missing login_session_remain is reported ahead of the badly typed notification.
             u.erase("login_session_remain");
             u["notification"] = "true";
         },
         JSON::Error::invalidKey("login_session_remain")},
        {"mail never fails",
         [](auto& u) {
             // A number for mail raises no error, so the missing notification is what gets
             // reported.
             u["mail"] = 5;
             u.erase("notification");
         },
         JSON::Error::invalidKey("notification")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto record = vctest::sampleUser();
        row.change(record);
        try {
            VellumcrateRequest::parseUser(answerWith(record));
            // Reaching this line means a record that should fail was parsed.
            ADD_FAILURE() << "parsed";
        } catch (const JSON::Error& error) {
            EXPECT_EQ(error, row.error) << error.description();
        }
    }
    try {
        // Without a "user" member the lookup gives null, reported as an invalid type of null.
        VellumcrateRequest::parseUser(JSON(R"({"users":{}})"));
        ADD_FAILURE() << "parsed without user";
    } catch (const JSON::Error& error) {
        EXPECT_EQ(error, JSON::Error::invalidType(JSON::Type::null)) << error.description();
    }
}

TEST(VellumcrateUser, TheTextFormHidesTheSecrets)
{
    auto record = vctest::sampleUser();
    record.erase("mail");
    // With mail removed the text shows "nil"; the token and the secret key show as "*", while the
    // access key id and every other member print in full, in key order.
    const std::string text = VellumcrateRequest::parseUser(answerWith(record)).description();
    EXPECT_EQ(text,
              "User(authorization_token: \"*\", aws_access_key_id: \"AKID1\", aws_endpoint: \"https://s3.example.com\", "
              "aws_secret_access_key: \"*\", bucket: [Bucket(mount_point: \"/b1\", name: \"Bucket 1\", "
              "notification_id: 7, socketio_room: \"room-1\", type: \"personal\", visible: true)], id: 42, "
              "login_session_remain: 3600, mail: nil, notification: true, socketio_url: \"http://127.0.0.1:1/\", "
              "user_max_size_kb: 1024)");
}
