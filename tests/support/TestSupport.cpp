#include "support/TestSupport.h"

#include <QCoreApplication>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "lib/QtMainQueueDriver.h"
#include "platform/Dispatch.h"

namespace testsupport {

namespace {

void pumpOnce()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    platform::MainQueue::drain();
}

void restore(const char* name, bool had, const std::string& value)
{
    if (had)
        setenv(name, value.c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

void installQtMainQueue()
{
    QtMainQueueDriver::install();
}

bool pumpUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pumpOnce();
        if (predicate())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
}

void pumpFor(std::chrono::milliseconds duration)
{
    pumpUntil([] { return false; }, duration);
}

TempHome::TempHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    std::filesystem::create_directories(configHome());
    std::filesystem::create_directories(dataHome());
    if (const char* v = getenv("XDG_CONFIG_HOME")) {
        m_hadConfig = true;
        m_oldConfig = v;
    }
    if (const char* v = getenv("XDG_DATA_HOME")) {
        m_hadData = true;
        m_oldData = v;
    }
    setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
}

TempHome::~TempHome()
{
    restore("XDG_CONFIG_HOME", m_hadConfig, m_oldConfig);
    restore("XDG_DATA_HOME", m_hadData, m_oldData);
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path peersDir() { return QUILLMERE_PEERS_DIR; }
std::filesystem::path resourceDir() { return QUILLMERE_RESOURCE_DIR; }
std::filesystem::path sourceDir() { return QUILLMERE_SOURCE_DIR; }

}  // namespace testsupport
