#include <httplib.h>

#include "platform/UrlSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "support/TestSupport.h"

using namespace platform;
using testsupport::pumpUntil;
using namespace std::chrono_literals;

namespace {

class CompletionDelegate : public UrlSessionDelegate {
public:
    void didComplete(UrlSession&, UrlSessionTask&, const std::optional<UrlError>& e) override
    {
        error = e;
        completions++;
    }
    std::optional<UrlError> error;
    std::atomic<int> completions{0};
};

}  // namespace

TEST(UrlSessionTls, RefusesAServerWhoseCertificateIsNotTrusted)
{
    testsupport::TempHome dir;
    const auto key = (dir.path() / "key.pem").string();
    const auto cert = (dir.path() / "cert.pem").string();
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
                                " -addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert
                                + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    std::atomic<int> served{0};
    server.Get("/", [&](const httplib::Request&, httplib::Response& response) {
        ++served;
        response.set_content("secret", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });

    auto delegate = std::make_shared<CompletionDelegate>();
    auto session = UrlSession::make(delegate);
    auto task = session->dataTask({"GET", "https://127.0.0.1:" + std::to_string(port) + "/", {}, {}});
    task->resume();
    session->finishTasksAndInvalidate();
    const bool completed = pumpUntil([&] { return task->state() == UrlSessionTask::State::completed; }, 60s);
    server.stop();
    serving.join();

    ASSERT_TRUE(completed);
    EXPECT_EQ(delegate->completions, 1);
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code, URL_ERROR_SERVER_CERTIFICATE_UNTRUSTED) << delegate->error->description;
    EXPECT_EQ(served, 0);
}
