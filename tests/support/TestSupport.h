// Helpers every test shares: pumping the main queue, and a private home folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace testsupport {

using namespace std::chrono_literals;

// Plugs the Qt event loop into the main queue and makes the calling thread the main
// thread, as the test main does before any test runs.
void installQtMainQueue();

// Runs the Qt event loop and the main queue on the calling (main) thread until the
// predicate holds or the time-out passes. Works whichever main-queue driver is plugged in.
bool pumpUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = 10s);
// Runs the event loop and the main queue for the given time.
void pumpFor(std::chrono::milliseconds duration);

// A loopback TCP port that nothing listens on (bound once, then closed).
int closedPort();

// A temporary folder that also serves as XDG_CONFIG_HOME and XDG_DATA_HOME while it
// lives; the old values come back and the folder goes when it is destroyed.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path configHome() const { return m_path / "config"; }
    std::filesystem::path dataHome() const { return m_path / "data"; }

private:
    std::filesystem::path m_path;
    std::string m_oldConfig, m_oldData;
    bool m_hadConfig = false, m_hadData = false;
};

// A test fixture with its own TempHome.
class TempHomeTest : public ::testing::Test {
protected:
    TempHome home;
};

std::filesystem::path peersDir();
std::filesystem::path resourceDir();
std::filesystem::path sourceDir();

}  // namespace testsupport
