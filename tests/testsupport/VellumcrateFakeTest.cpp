// The fake service itself: its log keeps what arrived as it arrived, and its script
// rules answer, hold and close as they say.

#include <future>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/HttpCall.h"
#include "support/VellumcrateFake.h"

using testsupport::httpCall;
using testsupport::VellumcrateFake;
using testsupport::VellumcrateScript;

// Checks the fake service through real HTTP calls made with httpCall. A started fake answers
// unmatched paths with 404 and still logs each API request with its raw target, path, decoded
// query pairs, status and headers. Script rules set by respond, hold or closeConnection pick the
// answer by path pattern, and reset drops them and closes held requests. startWithOwnPages makes
// the initialization answer point at pages the fake serves itself, and those page requests stay
// out of the log.
TEST(VellumcrateFake, LogsRawTargetsHeadersAndDecodedPairs)
{
    VellumcrateFake fake;
    ASSERT_TRUE(fake.start());
    const auto unknown = httpCall("GET", fake.baseUrl() + "/v1/x.json?a=b+c&d=%E3%81%82&e=%2B");
    EXPECT_EQ(unknown.status, 404);

    const auto log = fake.takeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].target, "/v1/x.json?a=b+c&d=%E3%81%82&e=%2B");
    EXPECT_EQ(log[0].path, "/v1/x.json");
    // A '+' decodes to a space but %2B to a literal plus, and the three percent-encoded bytes
    // decode to one UTF-8 character.
    const std::vector<std::pair<std::string, std::string>> params{{"a", "b c"}, {"d", "\u3042"}, {"e", "+"}};
    EXPECT_EQ(log[0].params, params);
    EXPECT_EQ(log[0].status, 404);
    // The header is found by the all-caps name HOST.
    EXPECT_TRUE(log[0].header("HOST").has_value());
    // takeLog hands the entries over and leaves the log empty.
    EXPECT_TRUE(fake.requestLog().empty());
}

TEST(VellumcrateFake, ScriptRulesRespondHoldAndClose)
{
    VellumcrateFake fake;
    ASSERT_TRUE(fake.start());
    // The final 2 makes the rule answer only the second matching request, so the first and third
    // calls fall through to 404.
    const int second = fake.respond("^/v1/a$", 299, std::nullopt, "raw", 2);
    ASSERT_GT(second, 0);
    EXPECT_EQ(httpCall("GET", fake.baseUrl() + "/v1/a").status, 404);
    const auto answered = httpCall("GET", fake.baseUrl() + "/v1/a");
    EXPECT_EQ(answered.status, 299);
    EXPECT_EQ(answered.body, "raw");
    EXPECT_EQ(httpCall("GET", fake.baseUrl() + "/v1/a").status, 404);

    VellumcrateScript held;
    held.pathPattern = "^/v1/h$";
    held.action = VellumcrateScript::Action::hold;
    held.status = 200;
    held.contentType = "application/json";
    held.body = "{}";
    const int rule = fake.script(held);
    // A held call blocks until release, so it runs on another thread. waitForHeld makes sure it
    // reached the fake before release is called, and release reports how many requests it let go.
    auto waiting = std::async(std::launch::async, [&] { return httpCall("GET", fake.baseUrl() + "/v1/h"); });
    ASSERT_TRUE(fake.waitForHeld(1));
    EXPECT_EQ(fake.release(rule), 1);
    const auto released = waiting.get();
    EXPECT_EQ(released.status, 200);
    EXPECT_EQ(released.body, "{}");

    fake.closeConnection("^/v1/c$");
    // Status 0 means the connection closed with no answer.
    EXPECT_EQ(httpCall("GET", fake.baseUrl() + "/v1/c").status, 0);

    // A reset closes what is held and forgets every rule.
    fake.hold("^/v1/h$");
    waiting = std::async(std::launch::async, [&] { return httpCall("GET", fake.baseUrl() + "/v1/h"); });
    ASSERT_TRUE(fake.waitForHeld(1));
    ASSERT_TRUE(fake.reset());
    EXPECT_EQ(waiting.get().status, 0);
    EXPECT_EQ(fake.held(), 0);
    EXPECT_EQ(httpCall("GET", fake.baseUrl() + "/v1/h").status, 404);
    // After the reset, the log holds just one entry.
    EXPECT_EQ(fake.requestLog().size(), 1u);
}

TEST(VellumcrateFake, OwnPagesNameTheFakeAndItsAgreementLinksToASecondPage)
{
    VellumcrateFake fake;
    ASSERT_TRUE(fake.startWithOwnPages("4.5.6"));
    const auto answer = nlohmann::json::parse(httpCall("GET", fake.apiBase() + "/initialization/get.json").body);
    // The "jp" keys link to the ja pages.
    EXPECT_EQ(answer["license"]["en"], fake.baseUrl() + "/pages/en/license.html");
    EXPECT_EQ(answer["license"]["jp"], fake.baseUrl() + "/pages/ja/license.html");
    EXPECT_EQ(answer["quillmere_ver"]["mac"]["jp"], fake.baseUrl() + "/pages/ja/download-mac.html");
    EXPECT_EQ(answer["quillmere_ver"]["mac"]["ver"], "4.5.6");

    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        const std::string pages = fake.baseUrl() + "/pages/" + language + "/";
        const auto agreement = httpCall("GET", pages + "license.html");
        EXPECT_EQ(agreement.status, 200);
        EXPECT_NE(agreement.body.find("href=\"license-details.html\""), std::string::npos);
        const auto details = httpCall("GET", pages + "license-details.html");
        EXPECT_EQ(details.status, 200);
        EXPECT_NE(details.body.find("href=\"license.html\""), std::string::npos);
        EXPECT_EQ(httpCall("GET", pages + "help.html").status, 200);
    }
    // Only en and ja pages exist.
    EXPECT_EQ(httpCall("GET", fake.baseUrl() + "/pages/de/license.html").status, 404);
    // Pages are no API requests.
    EXPECT_EQ(fake.requestLog().size(), 1u);

    // Without its own pages, the fake gives fixed outside links and version 9.8.7.
    VellumcrateFake plain;
    ASSERT_TRUE(plain.start());
    const auto plainAnswer = nlohmann::json::parse(httpCall("GET", plain.apiBase() + "/initialization/get.json").body);
    EXPECT_EQ(plainAnswer["license"]["en"], "https://example.com/en/license");
    EXPECT_EQ(plainAnswer["quillmere_ver"]["mac"]["ver"], "9.8.7");
}
