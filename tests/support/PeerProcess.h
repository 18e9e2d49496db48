// Starts a peer program (a test server), reads the port it prints as its first line,
// and stops it by its process id when the object goes. The peer dies with the test
// process too, so a crashed test leaves no server behind.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace testsupport {

class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts `program` with `args`; waits until it prints a port number as its first
    // line. False (and the peer stopped) when it exits or stays silent past the time-out.
    bool start(const std::string& program, const std::vector<std::string>& args,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Starts tests/peers/<script> under node.
    bool startNode(const std::string& script, const std::vector<std::string>& args = {},
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));
    void stop();

    bool isRunning() const;
    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    // What the peer printed after its port line so far.
    std::string output() const;

private:
    void readOutput();

    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_port = 0;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::string m_output;
};

}  // namespace testsupport
