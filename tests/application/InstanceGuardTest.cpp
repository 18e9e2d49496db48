// The instance socket's own guards, whatever the modes of its folder and file: only
// processes of this user steer the instance, and a sender whose command runs past the
// length cap is cut off.
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "application/ApplicationTestSupport.h"
#include "application/InstanceGuard.h"
#include "lib/BundleIdentifier.h"
#include "preferences/InstanceSocketClient.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// The user a child switches to: nobody.
constexpr uid_t NOBODY = 65534;

sockaddr_un socketAddress(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof address.sun_path);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A stream connection to `address`, or -1. Only async-signal-safe calls, so a forked
// child of this threaded process may use it.
int connectTo(const sockaddr_un& address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends all of `text`; false when the other end is gone. No SIGPIPE.
bool sendAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t sent = ::send(fd, text, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        text += sent;
        length -= size_t(sent);
    }
    return true;
}

// A forked child, killed and reaped at the end of the test if it still runs.
struct Child {
    pid_t pid = -1;
    int status = 0;
    bool ended()
    {
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid)
            pid = -1;
        return pid <= 0;
    }
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

class InstanceGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(guard.acquire(applicationBundleIdentifier), InstanceGuard::Outcome::acquired);
        QObject::connect(&guard, &InstanceGuard::activateRequested, [this] { ++activations; });
        QObject::connect(&guard, &InstanceGuard::quitRequested, [this] { ++quits; });
    }

    // A "quit" of this user on a connection of its own, sent after whatever came before:
    // once it is seen, anything earlier has had every chance to count.
    void sendLegitimateQuit()
    {
        ASSERT_TRUE(InstanceSocketClient::send(socket, InstanceGuard::QUIT, false));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return quits == 1; }));
    }

    apptest::PrivateRuntime runtime;
    InstanceGuard guard;
    const std::string socket = *InstanceGuard::socketPath(applicationBundleIdentifier);
    int activations = 0;
    int quits = 0;
};

TEST_F(InstanceGuardTest, AnotherUsersActivateIsDropped)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching a child process to another user (uid 65534) needs root";
    // Folder and socket open to everyone: only the check of the peer's user stands.
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(socket.c_str(), 0777), 0);
    const sockaddr_un address = socketAddress(socket);

    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        // Async-signal-safe calls only: the test process has threads.
        if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
            ::_exit(2);
        const int fd = connectTo(address);
        if (fd < 0)
            ::_exit(3);
        static const char command[] = "activate\n";
        // Dropped before the write reached it is as good as dropped after.
        sendAll(fd, command, sizeof command - 1);
        // The instance ends the connection either way: at once, or after the command.
        char byte;
        while (::read(fd, &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return child.ended(); }, 30s));
    ASSERT_TRUE(WIFEXITED(child.status));
    ASSERT_EQ(WEXITSTATUS(child.status), 0) << "the other user's process did not reach the socket";

    sendLegitimateQuit();
    EXPECT_EQ(activations, 0);
}

TEST_F(InstanceGuardTest, ACommandPastTheCapCutsTheSenderOff)
{
    const int fd = connectTo(socketAddress(socket));
    ASSERT_GE(fd, 0);
    const std::string endless(100, 'a');
    ASSERT_TRUE(sendAll(fd, endless.data(), endless.size()));
    // The instance closes the connection: the end of the stream, or a reset.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }));
    // A command sent afterwards on that connection reaches nobody.
    static const char command[] = "activate\n";
    sendAll(fd, command, sizeof command - 1);
    ::close(fd);

    sendLegitimateQuit();
    EXPECT_EQ(activations, 0);
}

}  // namespace
