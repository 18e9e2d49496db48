// The test S3 server (node tests/peers/s3server.js) as a child process of a bench:
// it prints its port as its first line and dies with this process.
#pragma once

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class S3ServerProcess {
public:
    explicit S3ServerProcess(std::string script) : m_script(std::move(script)) {}
    S3ServerProcess(const S3ServerProcess&) = delete;
    S3ServerProcess& operator=(const S3ServerProcess&) = delete;
    ~S3ServerProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    // The port, or 0 when the server did not start.
    int start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return 0;
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(1);
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            // Node refuses to start with the machine's AWS_CA_BUNDLE.
            ::unsetenv("AWS_CA_BUNDLE");
            ::execlp("node", "node", m_script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        m_out = fds[0];
        if (m_pid < 0)
            return 0;
        std::string line;
        char c = 0;
        while (::read(m_out, &c, 1) == 1 && c != '\n')
            line += c;
        try {
            return std::stoi(line);
        } catch (const std::exception&) {
            return 0;
        }
    }

private:
    const std::string m_script;
    pid_t m_pid = -1;
    int m_out = -1;  // kept open so that the server never writes into a closed pipe
};
