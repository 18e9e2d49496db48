// What the service client's tests share: one fake service per suite, pointed at by the
// API base setting in a private home, back at its start for every test; and a wait for
// a completion on the main thread.
#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

#include "lib/Constants.h"
#include "lib/StandardUserDefaults.h"
#include "lib/StringManager.h"
#include "lib/SystemInfos.h"
#include "platform/Dispatch.h"
#include "support/TestSupport.h"
#include "support/VellumcrateFake.h"

// Readable failures: the code's number and the native message.
inline void PrintTo(const StorageError& error, std::ostream* out)
{
    *out << "StorageError(" << static_cast<int>(error.code()) << ", \"" << error.nativeMessage() << "\")";
}

namespace vctest {

class FakeServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_fake = std::make_unique<testsupport::VellumcrateFake>();
        ASSERT_TRUE(s_fake->start()) << "the fake service did not start";
    }
    static void TearDownTestSuite() { s_fake.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_fake && s_fake->isRunning()) << "the fake service is not running";
        ASSERT_TRUE(s_fake->reset());
        standardUserDefaults().set(DEFAULTS_KEY_VELLUMCRATEAPIURL, s_fake->apiBase());
    }

    static testsupport::VellumcrateFake& fake() { return *s_fake; }

    testsupport::TempHome home;

private:
    static inline std::unique_ptr<testsupport::VellumcrateFake> s_fake;
};

inline std::string invalidResponseText()
{
    return StringManager::shared().string(SystemInfos::effectiveLanguage(),
                                          StringID::errorMessageNetworkErrorInvalidResponse);
}

// A login answer's "user" with every member and one visible bucket; the secrets carry
// the suffix so that several users differ.
inline nlohmann::json sampleUser(const std::string& suffix = "1")
{
    return {
        {"authorization_token", "TOKEN-secret-" + suffix},
        {"aws_access_key_id", "AKID" + suffix},
        {"aws_endpoint", "https://s3.example.com"},
        {"aws_secret_access_key", "S3-secret-" + suffix},
        {"bucket",
         {{{"mount_point", "/b" + suffix},
           {"name", "Bucket " + suffix},
           {"notification_id", 7},
           {"socketio_room", "room-" + suffix},
           {"type", "personal"},
           {"visible", true}}}},
        {"id", 42},
        {"login_session_remain", 3600},
        {"mail", "taro@example.com"},
        {"notification", true},
        {"socketio_url", "http://127.0.0.1:1/"},
        {"user_max_size_kb", 1024},
    };
}

// What one completion delivered, and where.
template <class Result>
struct Outcome {
    int calls = 0;
    bool onMainThread = false;
    std::optional<Result> result;
    std::optional<StorageError> error;
};

// Runs one request to its completion and checks that it came once, on the main thread,
// after the start returned. `start` receives the completion to hand to the request.
template <class Result, class Start>
std::shared_ptr<Outcome<Result>> run(Start start)
{
    using namespace std::chrono_literals;
    auto outcome = std::make_shared<Outcome<Result>>();
    start([outcome](std::optional<Result> result, std::optional<StorageError> error) {
        ++outcome->calls;
        outcome->onMainThread = platform::MainQueue::isMainThread();
        outcome->result = std::move(result);
        outcome->error = std::move(error);
    });
    EXPECT_EQ(outcome->calls, 0);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return outcome->calls > 0; }));
    testsupport::pumpFor(30ms);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->onMainThread);
    return outcome;
}

}  // namespace vctest
