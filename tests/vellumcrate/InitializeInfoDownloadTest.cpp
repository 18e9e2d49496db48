// The initialization information downloaded from the fake service: one request shared by
// every caller, the order of their completions, failures and refused pages.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "support/LogCapture.h"
#include "vellumcrate/InitializeInfo.h"
#include "VellumcrateTestSupport.h"

using testsupport::pumpUntil;

namespace {

// Regular expression for the target of the initialization request, used to replace the fake's
// answer to that request.
constexpr const char* INIT_PATTERN = "^/v1/initialization/get\\.json$";

// Builds a page address under example.com from a language folder and a name. The Japanese entries
// use the folder "ja" while the answer's key is "jp".
std::string fakePage(const char* language, const char* name)
{
    return std::string("https://example.com/") + language + "/" + name;
}

// A full answer with the fake's own pages, then the given changes.
std::string answerWith(const std::function<void(nlohmann::json&)>& change)
{
    // Each page entry maps "en" and "jp" to the matching fake addresses.
    const auto pages = [](const char* name) {
        return nlohmann::json{{"en", fakePage("en", name)}, {"jp", fakePage("ja", name)}};
    };
    nlohmann::json answer{
        {"entry", {{"vellumcrate", pages("vellumcrate-entry")}, {"zph", pages("zephra-entry")}}},
        {"quillmere_ver",
         {{"mac", {{"en", fakePage("en", "download-mac")}, {"jp", fakePage("ja", "download-mac")}, {"ver", "3.2.1"}}},
          {"win", {{"en", fakePage("en", "download-win")}, {"jp", fakePage("ja", "download-win")}, {"ver", "1.0.0"}}}}},
        {"license", pages("license")},
        {"help", pages("help")},
        {"opnsource", pages("opensource")},
    };
    // The changes are applied after the full answer is built, so a test only states the fields it
    // breaks.
    change(answer);
    return answer.dump();
}

// One completion call: the caller's name, the error it got, and whether it was the first
// completion run for its request.
struct Call {
    std::string name;
    std::optional<StorageError> error;
    bool isFirst = false;
};

class InitializeInfoDownloadTest : public vctest::FakeServiceTest {
protected:
    // English is set so every getter here answers from the "en" entries; TearDown puts back the
    // language that was set before.
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        m_savedLanguage = SystemInfos::language();
        SystemInfos::setLanguage(Language::en);
    }
    void TearDown() override { SystemInfos::setLanguage(m_savedLanguage); }

    // A completion that records its call under `name`.
    InitializeInfo::DownloadCompletion recorder(const std::string& name)
    {
        // Completions are pushed in the order they run, which the tests compare against the
        // expected queue order.
        return [this, name](std::optional<StorageError> error, bool isFirst) {
            calls.push_back({name, std::move(error), isFirst});
        };
    }
    bool waitForCalls(std::size_t count)
    {
        // Returns false when pumpUntil gives up before `count` completions have arrived; the tests
        // assert on it.
        return pumpUntil([&] { return calls.size() >= count; });
    }
    // The callers in the order they were called, each with its isFirst.
    std::vector<std::pair<std::string, bool>> order() const
    {
        std::vector<std::pair<std::string, bool>> result;
        for (const Call& call : calls)
            result.emplace_back(call.name, call.isFirst);
        return result;
    }

    std::vector<Call> calls;

private:
    Language m_savedLanguage = Language::system;
};

TEST_F(InitializeInfoDownloadTest, CallersShareOneRequestAndThoseInFrontComeFirst)
{
    auto info = std::make_shared<InitializeInfo>();
    // The first call starts the request and stores it; later calls made while it runs join the
    // same request instead of sending another.
    info->download(false, recorder("starter"));
    ASSERT_TRUE(info->downloadRequest());
    const auto request = info->downloadRequest();
    // Passing true puts this caller ahead of those already waiting. It joined second, yet it runs
    // first and alone gets isFirst true.
    info->download(true, recorder("in front"));
    info->download(false, recorder("behind"));
    EXPECT_EQ(info->downloadRequest(), request);
    // No completion runs inside download; all of them wait for the answer.
    EXPECT_TRUE(calls.empty());

    ASSERT_TRUE(waitForCalls(3));
    using Order = decltype(order());
    EXPECT_EQ(order(), (Order{{"in front", true}, {"starter", false}, {"behind", false}}));
    for (const Call& call : calls)
        EXPECT_FALSE(call.error.has_value()) << call.name;
    // Three callers, yet only one request in the fake's log.
    EXPECT_EQ(fake().requestLog().size(), 1u);
    // The stored request is cleared once the answer has been handled.
    EXPECT_FALSE(info->downloadRequest());

    // The record is the answer's, the Zephra sign-up page from "zph", the download page
    // and the version from "mac"; the cache file is left alone.
    EXPECT_EQ(info->agreementURL(), fakePage("en", "license"));
    EXPECT_EQ(info->helpURL(), fakePage("en", "help"));
    EXPECT_EQ(info->opensourceURL(), fakePage("en", "opensource"));
    EXPECT_EQ(info->vellumcrateEntryURL(), fakePage("en", "vellumcrate-entry"));
    EXPECT_EQ(info->zephraEntryURL(), fakePage("en", "zephra-entry"));
    EXPECT_EQ(info->downloadURL(), fakePage("en", "download-mac"));
    // The version expected here is the one the fake's default answer gives under "mac".
    EXPECT_EQ(info->lastVersion(), "9.8.7");
    // Getters read the language at each call, so switching to Japanese gives the "jp" page of the
    // same record.
    SystemInfos::setLanguage(Language::ja);
    EXPECT_EQ(info->agreementURL(), fakePage("ja", "license"));
    // download only updates the record in memory; writing the cache is left to save().
    EXPECT_FALSE(std::filesystem::exists(InitializeInfo::filePath()));
}

TEST_F(InitializeInfoDownloadTest, ACompletionThatDownloadsAgainStartsASecondRequest)
{
    auto info = std::make_shared<InitializeInfo>();
    // The completion holds only a weak pointer, so it does not itself keep the instance alive.
    std::weak_ptr<InitializeInfo> weak = info;
    info->download(false, [this, weak](std::optional<StorageError> error, bool isFirst) {
        calls.push_back({"first", std::move(error), isFirst});
        auto again = weak.lock();
        ASSERT_TRUE(again);
        // The request is already cleared when completions run. The download below therefore cannot
        // join the finished request and must start a new one.
        EXPECT_FALSE(again->downloadRequest());
        again->download(false, recorder("second"));
        EXPECT_TRUE(again->downloadRequest());
    });
    // The running download keeps the instance alive until its completions have run.
    info.reset();
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(calls[1].name, "second");
    // The second caller is alone on its request, so it gets isFirst true even though it passed
    // false.
    EXPECT_TRUE(calls[1].isFirst);
    EXPECT_FALSE(calls[1].error.has_value());
    EXPECT_EQ(fake().requestLog().size(), 2u);
    // Once the second request and its completion are done, nothing holds the instance any more.
    EXPECT_TRUE(pumpUntil([&] { return weak.expired(); }));
}

TEST_F(InitializeInfoDownloadTest, AFailureReachesEveryCallerAndKeepsTheEarlierPages)
{
    auto info = std::make_shared<InitializeInfo>();
    // A first successful download fills the record that the failure below must keep.
    info->download(true, recorder("earlier"));
    ASSERT_TRUE(waitForCalls(1));
    calls.clear();

    // From here the fake answers the initialization request with status 500 and a plain-text body.
    ASSERT_GT(fake().respond(INIT_PATTERN, 500, "text/plain", "down"), 0);
    info->download(false, recorder("periodic"));
    info->download(true, recorder("sheet"));
    ASSERT_TRUE(waitForCalls(2));
    using Order = decltype(order());
    // The error reaches both callers, who are still ordered by their front flag.
    EXPECT_EQ(order(), (Order{{"sheet", true}, {"periodic", false}}));
    for (const Call& call : calls) {
        ASSERT_TRUE(call.error.has_value()) << call.name;
        EXPECT_EQ(call.error->code(), StorageError::Code::networkError);
        EXPECT_EQ(call.error->nativeMessage(), "HTTP error (status=500).");
    }
    // A failed download leaves the earlier pages and version in place.
    EXPECT_EQ(info->agreementURL(), fakePage("en", "license"));
    EXPECT_EQ(info->lastVersion(), "9.8.7");
}

TEST_F(InitializeInfoDownloadTest, PagesThatAreNoWebAddressesAreKeptButNeverAnswered)
{
    // Three English pages are replaced: two with non-web schemes and one with an empty string.
    const std::string body = answerWith([](nlohmann::json& answer) {
        answer["license"]["en"] = "javascript:alert(1)";
        answer["help"]["en"] = "file:///etc/passwd";
        answer["opnsource"]["en"] = "";
    });
    ASSERT_GT(fake().respond(INIT_PATTERN, 200, "application/json", body), 0);
    auto info = std::make_shared<InitializeInfo>();
    info->download(true, recorder("sheet"));
    ASSERT_TRUE(waitForCalls(1));
    ASSERT_FALSE(calls[0].error.has_value());

    {
        // Each refused page returns an empty string and logs one error line when its getter is
        // called. The download page is untouched and still answers.
        testsupport::LogCapture log;
        EXPECT_EQ(info->agreementURL(), "");
        EXPECT_EQ(info->helpURL(), "");
        EXPECT_EQ(info->opensourceURL(), "");
        EXPECT_EQ(info->downloadURL(), fakePage("en", "download-mac"));
        // Counts error-level lines that start with "init-info:"; rfind at position 0 can only
        // match at the start.
        int errors = 0;
        for (const auto& line : log.lines())
            errors += line.level == 'e' && line.text.rfind("init-info:", 0) == 0 ? 1 : 0;
        EXPECT_EQ(errors, 3);
    }
    // The Japanese pages were fine.
    SystemInfos::setLanguage(Language::ja);
    EXPECT_EQ(info->agreementURL(), fakePage("ja", "license"));
    // The version comes from "mac" in answerWith, not from the fake's default answer.
    EXPECT_EQ(info->lastVersion(), "3.2.1");

    // Saved as sent; such a cache file is refused.
    info->save();
    ASSERT_TRUE(std::filesystem::exists(InitializeInfo::filePath()));
    testsupport::LogCapture log;
    EXPECT_FALSE(InitializeInfo().load());
    EXPECT_NE(log.raw().find("init-info:no initialize-info file"), std::string::npos);
}

}  // namespace
