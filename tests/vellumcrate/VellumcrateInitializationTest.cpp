// The initialization request against the fake service.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/BundleVersion.h"
#include "support/LogCapture.h"
#include "vellumcrate/VellumcrateGetInitializationRequest.h"
#include "VellumcrateTestSupport.h"

using testsupport::pumpUntil;
using Initialization = VellumcrateRequest::Initialization;

namespace {

// Anchored regular expression matched against the request path when scripting fake answers, so
// only the initialization endpoint is replaced and the escaped dot matches a literal dot.
constexpr const char* INIT_PATTERN = "^/v1/initialization/get\\.json$";

class VellumcrateInitializationTest : public vctest::FakeServiceTest {
protected:
    // Starts one initialization request, drives the event loop until its completion has run, and
    // hands back what the completion recorded, so each test reads result, error, call count and
    // thread from one place.
    std::shared_ptr<vctest::Outcome<Initialization>> download()
    {
        // Held by shared pointer because the completion lambda and the caller both keep it; the
        // completion writes into it after execute has already returned.
        auto outcome = std::make_shared<vctest::Outcome<Initialization>>();
        std::make_shared<VellumcrateGetInitializationRequest>()->execute(
            [outcome](std::optional<Initialization> record, std::optional<StorageError> error) {
                // Counting calls lets tests check that the completion runs exactly once, never
                // zero or twice.
                ++outcome->calls;
                outcome->onMainThread = platform::MainQueue::isMainThread();
                outcome->result = std::move(record);
                outcome->error = std::move(error);
            });
        // The completion must not run inside execute itself; a zero count here proves delivery is
        // asynchronous.
        EXPECT_EQ(outcome->calls, 0);
        // pumpUntil returns false on timeout, so a completion that never arrives fails here
        // instead of hanging the test.
        EXPECT_TRUE(pumpUntil([&] { return outcome->calls > 0; }));
        return outcome;
    }
};

}  // namespace

// No answer is scripted, so the fake's own initialization answer is parsed, and each URL must land
// in its own field, not a neighbour's.
TEST_F(VellumcrateInitializationTest, ReadsEveryTextUnderItsOwnField)
{
    testsupport::LogCapture log;
    const auto outcome = download();
    ASSERT_TRUE(outcome->result.has_value()) << outcome->error->description();
    EXPECT_TRUE(outcome->onMainThread);
    const auto page = [](const char* language, const char* name) {
        return std::string("https://example.com/") + language + "/" + name;
    };
    const Initialization& record = *outcome->result;
    // Language is brace-built with the English text first and the Japanese text second, so a
    // swapped pair fails the comparison.
    EXPECT_EQ(record.entry.vellumcrate, (Initialization::Language{page("en", "vellumcrate-entry"), page("ja", "vellumcrate-entry")}));
    EXPECT_EQ(record.entry.zph, (Initialization::Language{page("en", "zephra-entry"), page("ja", "zephra-entry")}));
    EXPECT_EQ(record.quillmere_ver.mac, (Initialization::Language{page("en", "download-mac"), page("ja", "download-mac")}));
    EXPECT_EQ(record.quillmere_ver.win, (Initialization::Language{page("en", "download-win"), page("ja", "download-win")}));
    // Versions are compared as plain strings, exactly as the answer gives them.
    EXPECT_EQ(record.quillmere_ver.mac_ver, "9.8.7");
    EXPECT_EQ(record.quillmere_ver.win_ver, "6.5.4");
    EXPECT_EQ(record.license, (Initialization::Language{page("en", "license"), page("ja", "license")}));
    EXPECT_EQ(record.help, (Initialization::Language{page("en", "help"), page("ja", "help")}));
    EXPECT_EQ(record.opensource, (Initialization::Language{page("en", "opensource"), page("ja", "opensource")}));

    // Exactly one request goes out, and its only parameter is "ver" carrying the application's
    // short version.
    const auto requests = fake().requestLog();
    ASSERT_EQ(requests.size(), 1u);
    const std::map<std::string, std::string> sent{{"ver", BundleVersion::shortVersion()}};
    EXPECT_EQ(requests[0].paramMap(), sent);
    const std::string text = log.raw();
    // The start line must end right after the version, with nothing else appended.
    EXPECT_NE(text.find("vellumcrate-api:download quillmere initialize info " + BundleVersion::shortVersion() + "\n"),
              std::string::npos)
        << text;
    // The parsed record's own description must also reach the log under the same tag.
    EXPECT_NE(text.find("vellumcrate-api:" + record.description()), std::string::npos) << text;
}

// A 200 answer that parses but lacks required content is turned into a network error with the
// shared invalid-response text; the log gets an error-response line but not the "-> failed:" line.
TEST_F(VellumcrateInitializationTest, AnIncompleteAnswerIsInvalidWithoutAFailureLine)
{
    // The mac entry carries "ver" but the win entry does not, which is what the first row's name
    // points at.
    auto full = nlohmann::json::parse(R"({
        "entry": {"vellumcrate": {"en": "a", "jp": "b"}, "zph": {"en": "c", "jp": "d"}},
        "quillmere_ver": {"mac": {"en": "e", "jp": "f", "ver": "1"}, "win": {"en": "g", "jp": "h"}},
        "license": {"en": "i", "jp": "j"}, "help": {"en": "k", "jp": "l"}, "opnsource": {"en": "m", "jp": "n"}})");
    // Each row pairs a trace label with the body served for it; the second body holds nothing but
    // an errors array.
    const std::pair<const char*, std::string> rows[] = {
        {"win without ver", full.dump()},
        {"only errors", R"({"errors":[{"code":"4003","msg_en":"e","msg_jp":"j"}]})"},
    };
    for (const auto& [name, body] : rows) {
        SCOPED_TRACE(name);
        // Reset drops earlier scripted rules and logged requests, so each row starts from a clean
        // fake.
        ASSERT_TRUE(fake().reset());
        // respond returns the new rule's id, which is greater than zero on success.
        ASSERT_GT(fake().respond(INIT_PATTERN, 200, "application/json", body), 0);
        testsupport::LogCapture log;
        const auto outcome = download();
        ASSERT_TRUE(outcome->error.has_value());
        EXPECT_EQ(outcome->error->code(), StorageError::Code::networkError);
        EXPECT_EQ(outcome->error->nativeMessage(), vctest::invalidResponseText());
        const std::string text = log.raw();
        // No failure line is written for these answers, only the error-response line checked next.
        EXPECT_EQ(text.find("-> failed:"), std::string::npos) << text;
        EXPECT_NE(text.find(":error response ("), std::string::npos) << text;
    }

    // A service error with a failing status writes the failure line.
    ASSERT_TRUE(fake().reset());
    // A 500 with a non-JSON body fails at the HTTP level, so the message names the status instead
    // of the invalid-response text.
    ASSERT_GT(fake().respond(INIT_PATTERN, 500, "text/html", "x"), 0);
    testsupport::LogCapture log;
    const auto outcome = download();
    ASSERT_TRUE(outcome->error.has_value());
    EXPECT_EQ(outcome->error->nativeMessage(), "HTTP error (status=500).");
    EXPECT_NE(log.raw().find(" -> failed:"), std::string::npos);
}
